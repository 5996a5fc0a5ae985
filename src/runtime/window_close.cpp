/*
 * Holds a window's close request back while deferral is on, and lets a worker hold the window's
 * `work` mutex for the length of a step. Both look the window up by id and do nothing for an
 * unknown one.
 */
#include "runtime/window_close.h"

#include "runtime/loaded_window.h"

void RtDeferClose(RtWindowId window, bool defer) {
  LoadedWindow* loaded = FindWindowRecord(window);
  if (!loaded) return;
  bool closeNow = false;
  {
    std::lock_guard<std::mutex> guard(Rt().lock);
    loaded->deferClose = defer;
    if (!defer && loaded->closePending) {
      loaded->closePending = false;
      closeNow = true;
    }
  }
  // Carried out by the UI thread when it next looks at its messages.
  if (closeNow && loaded->alive) loaded->kit->RequestClose();
}

RtWindowWork::RtWindowWork(RtWindowId window) {
  LoadedWindow* loaded = FindWindowRecord(window);
  if (!loaded) return;
  loaded->work.lock();
  // A refused holder releases the mutex at once, so only a granted one keeps it until its
  // destructor.
  if (loaded->goingAway || !loaded->alive || EventsStopped()) {
    loaded->work.unlock();
    return;
  }
  window_ = loaded;
  granted_ = true;
}

RtWindowWork::~RtWindowWork() {
  if (granted_) static_cast<LoadedWindow*>(window_)->work.unlock();
}

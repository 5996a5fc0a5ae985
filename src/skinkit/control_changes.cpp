#include "skinkit/control_changes.h"

#include <mutex>

#include "base/wide_text.h"
#include "skinkit/control_geometry.h"
#include "skinkit/skin_window.h"

namespace skin {

ControlState Window::Read(int control) const {
  std::lock_guard<std::mutex> guard(lock_);
  return controls_[static_cast<std::size_t>(control)].state;
}

void Window::Update(int control, const std::function<void(ControlState&)>& change) {
  Control& c = controls_[static_cast<std::size_t>(control)];
  RECT touched;
  bool post = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const ControlState before = c.state;
    change(c.state);
    touched = TouchedRect(c.kind, before, c.state);
    if (c.child) {
      c.childSyncPending = true;
      if (c.state.text != before.text) c.childTextPending = true;
    }
    if (!OnUiThread()) {
      dirty_ = Union(dirty_, touched);
      post = !syncPosted_;
      syncPosted_ = true;
    }
  }
  HWND face = liveFace_.load();
  if (!face) return;
  if (post) {
    // Never a sent message: the UI thread may be waiting for this very thread.
    ::PostMessageW(face, kSyncMessage, 0, 0);
    return;
  }
  if (!OnUiThread()) return;
  SyncChildren();
  if (::IsRectEmpty(&touched)) return;
  // Painted with the thread's next messages, as a change from another thread is: the program
  // pauses with its messages flowing after what it shows, and a paint made here would only
  // lengthen the step before the pause.
  ::InvalidateRect(face, &touched, FALSE);
}

void Window::SyncChildren() {
  for (Control& c : controls_) {
    if (!c.child) continue;
    ControlState state;
    bool text = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!c.childSyncPending) continue;
      c.childSyncPending = false;
      state = c.state;
      text = c.childTextPending;
    }
    PlaceChild(c, state);
    if (text) {
      ::SetWindowTextW(c.child.Get(), AnsiToWide(state.text).c_str());
      std::lock_guard<std::mutex> guard(lock_);
      // A newer text written meanwhile by another thread stays pending for the next sync.
      if (c.state.text == state.text) c.childTextPending = false;
    }
  }
}

}  // namespace skin

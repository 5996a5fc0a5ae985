// A window's close held back while work must finish, and worker threads' steps that the
// window's destruction waits for.
#pragma once

#include "runtime/window_types.h"

// While a window's close is deferred, a close request (its frame's close button, Alt+F4, a
// WM_CLOSE) is remembered instead of destroying the window; ending the deferral carries out a
// remembered close on the UI thread. Safe from any thread.
void RtDeferClose(RtWindowId window, bool defer);

// Lets a worker thread use a window and what its destruction releases without racing that
// destruction: while a worker holds an RtWindowWork, the window's destruction (its destruction
// event included) waits for it; once the window has begun to go away, an RtWindowWork is
// refused (false), as it is once the process has begun to end, and the worker must leave the
// window alone. Hold one only for short steps that never wait for the UI thread.
class RtWindowWork {
 public:
  explicit RtWindowWork(RtWindowId window);
  ~RtWindowWork();
  RtWindowWork(const RtWindowWork&) = delete;
  RtWindowWork& operator=(const RtWindowWork&) = delete;
  explicit operator bool() const { return granted_; }

 private:
  void* window_ = nullptr;
  bool granted_ = false;
};

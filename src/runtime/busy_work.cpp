/*
 * Throttles message dispatch during long work: the object decides once, at construction, whether
 * it runs on the UI thread, and Poll dispatches only when each 50 ms deadline passes.
 */
#include "runtime/busy_work.h"

#include <windows.h>

#include "runtime/loaded_window.h"
#include "runtime/process_events.h"

namespace {
constexpr std::uint64_t kBusyDispatchInterval = 50;  // ms: a window that repaints this often looks alive
}  // namespace

RtBusyWork::RtBusyWork()
    : uiThread_(Rt().uiThread != 0 && ::GetCurrentThreadId() == Rt().uiThread),
      due_(::GetTickCount64() + kBusyDispatchInterval) {}

void RtBusyWork::Poll() {
  if (!uiThread_ || ::GetTickCount64() < due_) return;
  RtProcessEvents();
  due_ = ::GetTickCount64() + kBusyDispatchInterval;
}

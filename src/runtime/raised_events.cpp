/*
 * Lets components raise events from any thread while the bound routines run only on the UI thread.
 * A raise on the UI thread calls the routine at once. A raise elsewhere posts a heap copy of the
 * routine and its arguments to a message-only window that the UI thread created, and that window's
 * procedure runs and frees it.
 */
#include "runtime/raised_events.h"

#include <windows.h>

#include <memory>

#include "runtime/loaded_window.h"

namespace {

constexpr UINT kRunRoutineMessage = WM_APP + 0x52;

struct PendingRoutine {
  RtEventRoutine routine;
  std::int32_t arg1, arg2;
};

LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunRoutineMessage) {
    // Takes ownership of the record posted by RtRaiseEvent, so it is freed even when events have
    // stopped since the post.
    std::unique_ptr<PendingRoutine> pending(reinterpret_cast<PendingRoutine*>(lParam));
    if (!EventsStopped()) pending->routine(pending->arg1, pending->arg2);
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}
}  // namespace

void CreateRaisedEventWindow() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = &MessageWindowProc;
  cls.hInstance = ::GetModuleHandleW(nullptr);
  cls.lpszClassName = L"RtEventWindow";
  ::RegisterClassExW(&cls);
  Rt().messageWindow.Reset(::CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                             cls.hInstance, nullptr));
}

void RtRaiseEvent(RtControlRef control, int event, std::int32_t arg1, std::int32_t arg2) {
  LoadedWindow* loaded = FindWindowRecord(control.window);
  if (!loaded || EventsStopped()) return;
  int at = loaded->IndexOf(control.control);
  if (at < 0) return;
  const auto& routines = loaded->controls[static_cast<std::size_t>(at)].routines;
  auto found = routines.find(event);
  if (found == routines.end()) return;
  if (::GetCurrentThreadId() == Rt().uiThread) {
    found->second(arg1, arg2);
    return;
  }
  // Posted, never sent: the UI thread may be waiting for the thread that raises the event.
  auto pending = std::make_unique<PendingRoutine>(PendingRoutine{found->second, arg1, arg2});
  // Ownership passes to the window procedure only when the post succeeds; otherwise the unique
  // pointer frees the record.
  if (::PostMessageW(Rt().messageWindow.Get(), kRunRoutineMessage, 0, reinterpret_cast<LPARAM>(pending.get())))
    pending.release();
}

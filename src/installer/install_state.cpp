#include "installer/install_state.h"

#include <atomic>

#include "installer/setup_window_ids.h"
#include "base/handles.h"

namespace {

std::atomic<bool> g_clickRunning{false};
std::atomic<bool> g_installStarted{false};

// Manual-reset event, signalled once the update thread's finish is done.
HANDLE FinishedEvent() {
  static UniqueHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  return event.Get();
}

}  // namespace

bool BeginInstallClick() {
  if (g_clickRunning.exchange(true)) return false;
  g_installStarted = true;
  ::ResetEvent(FinishedEvent());
  RtDeferClose(SetupWindow, true);
  return true;
}

void EndInstallClickWithoutInstall() {
  g_clickRunning = false;
  ::SetEvent(FinishedEvent());
  RtDeferClose(SetupWindow, false);
}

void MarkUpdateFinished() {
  ::SetEvent(FinishedEvent());
  RtDeferClose(SetupWindow, false);
}

bool WaitForUpdateFinished(DWORD timeoutMilliseconds) {
  if (!g_installStarted) return true;
  HANDLE event = FinishedEvent();
  const DWORD start = ::GetTickCount();
  for (;;) {
    DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= timeoutMilliseconds) return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    DWORD r = ::MsgWaitForMultipleObjects(1, &event, FALSE, timeoutMilliseconds - elapsed, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
}

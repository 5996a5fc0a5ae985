#include "runtime/exit.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "runtime/error_numbers.h"

namespace {

std::mutex& ExitLock() {
  static std::mutex lock;
  return lock;
}
std::vector<RtExitRoutine>& Routines() {
  static std::vector<RtExitRoutine> routines;
  return routines;
}
std::atomic<bool> g_exitStarted{false};
std::atomic<bool> g_routinesRan{false};
std::atomic<DWORD> g_exitingThread{0};
std::atomic<RtExitHook> g_exitHook{nullptr};

// One thread ends the process. Another thread that starts an exit meanwhile waits here until
// the process ends under it, so the first road decides the exit code and the routines run once.
void BeginExit() {
  const DWORD me = ::GetCurrentThreadId();
  DWORD expected = 0;
  if (!g_exitingThread.compare_exchange_strong(expected, me) && expected != me) {
    for (;;) ::Sleep(INFINITE);
  }
  if (!g_exitStarted.exchange(true)) {
    if (RtExitHook hook = g_exitHook.load()) hook();
  }
}

}  // namespace

void RtRegisterExitRoutine(RtExitRoutine routine) {
  std::lock_guard<std::mutex> guard(ExitLock());
  Routines().push_back(routine);
}

void RtRunExitRoutines() {
  if (g_routinesRan.exchange(true)) return;
  std::vector<RtExitRoutine> routines;
  {
    std::lock_guard<std::mutex> guard(ExitLock());
    routines = Routines();
  }
  for (RtExitRoutine routine : routines) routine();
}

bool RtExitStarted() { return g_exitStarted.load(); }

void RtSetExitHook(RtExitHook hook) { g_exitHook = hook; }

void RtExit(int exitCode) {
  BeginExit();
  RtRunExitRoutines();
  ::ExitProcess(static_cast<UINT>(exitCode));
}

void RtReportError(int errorNumber) {
  BeginExit();
  // Below the texts (their one-based lists raise this error), so the number is spelt here.
  const std::string text = "错误代码：" + std::to_string(errorNumber) + "\r\n错误信息：" + RtErrorText(errorNumber);
  ::MessageBoxW(nullptr, AnsiToWide(text).c_str(), AnsiToWide("运行时出错!").c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  RtExit(-1);
}

#include "runtime/exit.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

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
RtExitHook g_exitHook = nullptr;

Text ErrorText(int errorNumber) {
  switch (errorNumber) {
    case kRtErrorIndexPastEnd: return "数组成员引用下标超出定义范围";
    case kRtErrorIndexBelowOne: return "数组成员引用下标必须大于等于1";
    case kRtErrorRegistryRootNumber: return "注册表根键编号必须为1到5";
    default: return "运行时错误";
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
  g_exitStarted = true;
  if (g_exitHook) g_exitHook();
  RtRunExitRoutines();
  ::ExitProcess(static_cast<UINT>(exitCode));
}

void RtFatalError(int errorNumber, const Text& message) {
  g_exitStarted = true;
  if (g_exitHook) g_exitHook();
  Text box = "运行时出错!\r\n\r\n错误代码：" + IntToText(errorNumber) + "\r\n错误信息：" + message;
  ::MessageBoxA(nullptr, box.c_str(), "信息：", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  RtExit(-1);
}

void RtReportError(int errorNumber) { RtFatalError(errorNumber, ErrorText(errorNumber)); }

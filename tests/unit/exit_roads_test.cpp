// Every road out of the process, each run in a child process (this program started again with
// "--exit-road=ROAD MARKER"): the exit routine runs once on every road, the window's destruction
// event only when the window is closed, and the exit code is 0, or -1 after a fatal error.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "installer/setup_window_ids.h"
#include "runtime/exit.h"
#include "runtime/window.h"

namespace {

// ---- The child's side.

std::wstring g_marker;

// Appends one line to the marker file; every step of a road leaves one.
void Mark(const char* line) {
  HANDLE file = ::CreateFileW(g_marker.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text = std::string(line) + "\n";
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

const RtRoutineBinding kRoutines[] = {
    {"OnSetupWindowCreated", [](std::int32_t, std::int32_t) { Mark("created"); }},
    {"OnSetupWindowDestroying", [](std::int32_t, std::int32_t) { Mark("destroying"); }},
    {"OnInstallClicked", [](std::int32_t, std::int32_t) {}},
    {"OnTryNowClicked", [](std::int32_t, std::int32_t) {}},
    {"OnBrowseClicked", [](std::int32_t, std::int32_t) {}},
    {"OnPublisherLabelClicked", [](std::int32_t, std::int32_t) {}},
};

HWND Face() { return static_cast<HWND>(RtWindowHandle(SetupWindow)); }

// Runs `action` from the message loop, as an event handler would, after `delay` milliseconds.
void Later(UINT delay, TIMERPROC action) { ::SetTimer(nullptr, 0, delay, action); }

// Timer and thread routines are WINAPI (stdcall on x86), which a lambda cannot be.
void CALLBACK ExitLater(HWND, UINT, UINT_PTR, DWORD) { RtExit(0); }
void CALLBACK FatalLater(HWND, UINT, UINT_PTR, DWORD) { RtReportError(kRtErrorIndexPastEnd); }
void CALLBACK MisuseLater(HWND, UINT, UINT_PTR, DWORD) { RtReadProperty(0x52019999, StatusLabel, kPropLabelTitle); }
DWORD WINAPI EndDeferral(LPVOID) {
  RtDeferClose(SetupWindow, false);
  return 0;
}
void CALLBACK CloseHeldLater(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (RtWindowAlive(SetupWindow)) Mark("alive after close");
  HANDLE worker = ::CreateThread(nullptr, 0, EndDeferral, nullptr, 0, nullptr);
  if (worker) ::CloseHandle(worker);
}

std::wstring g_road;

DWORD WINAPI ExitFromSecondThread(LPVOID) { RtExit(7); }

// On the "second-exit" road another thread ends the process while the exit routine runs: it
// finds the end claimed, and the routine runs on to its end once.
void ExitRoutine() {
  Mark("exit");
  if (g_road != L"second-exit") return;
  HANDLE second = ::CreateThread(nullptr, 0, ExitFromSecondThread, nullptr, 0, nullptr);
  if (second) {
    ::WaitForSingleObject(second, 1000);
    ::CloseHandle(second);
  }
  Mark("exit routine ended");
}

[[noreturn]] void RunRoad(const std::wstring& road) {
  g_road = road;
  RtSetEventRoutines(kRoutines, static_cast<int>(sizeof(kRoutines) / sizeof(kRoutines[0])));
  RtOtherHelp(kRtServiceReady);
  RtOtherHelp(kRtServiceExitRoutine, ExitRoutine);
  RtLoadStartWindow(SetupWindow);

  if (road == L"close") {
    ::PostMessageW(Face(), WM_CLOSE, 0, 0);
  } else if (road == L"close-button") {
    const LPARAM at = MAKELPARAM(580, 27);
    ::PostMessageW(Face(), WM_MOUSEMOVE, 0, at);
    ::PostMessageW(Face(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(Face(), WM_LBUTTONUP, 0, at);
  } else if (road == L"exit" || road == L"second-exit") {
    Later(100, ExitLater);
  } else if (road == L"fatal") {
    Later(100, FatalLater);
  } else if (road == L"misuse") {
    Later(100, MisuseLater);
  } else if (road == L"deferred") {
    // A close while deferred is held; ending the deferral from another thread carries it out.
    RtDeferClose(SetupWindow, true);
    ::PostMessageW(Face(), WM_CLOSE, 0, 0);
    Later(300, CloseHeldLater);
  }
  RtMessageLoop();
  Mark("loop ended");
  RtExit(0);  // as the program's start does when the program entry returns
}

// Before the tests run: a child started with --exit-road takes its road and never returns.
const bool g_child = [] {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv) return false;
  for (int i = 1; i + 1 < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg.rfind(L"--exit-road=", 0) == 0) {
      g_marker = argv[i + 1];
      RunRoad(arg.substr(12));
    }
  }
  ::LocalFree(argv);
  return false;
}();

// ---- The parent's side.

struct Outcome {
  DWORD exitCode = 0xDEAD;
  std::vector<std::string> marks;
  std::wstring boxText;  // the fatal error box's text, when one came
  bool finished = false;
};

std::string ReadFileText(const std::wstring& path) {
  std::string text;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  ::CloseHandle(file);
  return text;
}

struct BoxSearch {
  DWORD pid;
  HWND box;
};

BOOL CALLBACK FindDialogVisit(HWND hwnd, LPARAM p) {
  auto* s = reinterpret_cast<BoxSearch*>(p);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(hwnd, &owner);
  wchar_t cls[32] = {};
  ::GetClassNameW(hwnd, cls, 32);
  if (owner == s->pid && std::wstring(cls) == L"#32770" && ::IsWindowVisible(hwnd)) {
    s->box = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND FindDialogOf(DWORD pid) {
  BoxSearch search{pid, nullptr};
  ::EnumWindows(FindDialogVisit, reinterpret_cast<LPARAM>(&search));
  return search.box;
}

BOOL CALLBACK CollectChildText(HWND child, LPARAM p) {
  wchar_t text[512] = {};
  ::GetWindowTextW(child, text, 512);
  *reinterpret_cast<std::wstring*>(p) += std::wstring(text) + L"\n";
  return TRUE;
}

std::wstring DialogText(HWND box) {
  std::wstring all;
  ::EnumChildWindows(box, CollectChildText, reinterpret_cast<LPARAM>(&all));
  return all;
}

Outcome RunChild(const wchar_t* road) {
  Outcome outcome;
  wchar_t exe[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  std::wstring marker = std::wstring(temp) + L"exit_road_" + road + L"_" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
  ::DeleteFileW(marker.c_str());

  std::wstring command = L"\"" + std::wstring(exe) + L"\" --exit-road=" + road + L" \"" + marker + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return outcome;

  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < 20000) {
    if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) {
      outcome.finished = true;
      break;
    }
    if (HWND box = FindDialogOf(process.dwProcessId)) {
      // The box is seen before its text is in place when the machine is busy.
      for (int i = 0; i < 50 && outcome.boxText.find(L"错误代码") == std::wstring::npos; ++i) {
        ::Sleep(50);
        outcome.boxText = DialogText(box);
      }
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  if (!outcome.finished) ::TerminateProcess(process.hProcess, 99);
  ::WaitForSingleObject(process.hProcess, 5000);
  ::GetExitCodeProcess(process.hProcess, &outcome.exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  std::string text = ReadFileText(marker);
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    outcome.marks.push_back(text.substr(begin, end - begin));
  ::DeleteFileW(marker.c_str());
  return outcome;
}

struct Road {
  const wchar_t* name;
  DWORD exitCode;
  std::vector<std::string> marks;
  const wchar_t* boxText;  // a part of the fatal error box's text, or null for no box
};

TEST(ExitRoads, EachRoadRunsTheExitRoutineOnceWithItsExitCode) {
  const Road roads[] = {
      {L"close", 0, {"created", "destroying", "loop ended", "exit"}, nullptr},
      {L"close-button", 0, {"created", "destroying", "loop ended", "exit"}, nullptr},
      {L"deferred", 0, {"created", "alive after close", "destroying", "loop ended", "exit"}, nullptr},
      {L"exit", 0, {"created", "exit"}, nullptr},
      {L"second-exit", 0, {"created", "exit", "exit routine ended"}, nullptr},
      {L"fatal", static_cast<DWORD>(-1), {"created", "exit"}, L"数组成员引用下标超出定义范围"},
      {L"misuse", static_cast<DWORD>(-1), {"created", "exit"}, L"未载入欲访问窗口组件所在的窗口"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(std::string(road.name, road.name + wcslen(road.name)));
    Outcome outcome = RunChild(road.name);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, road.exitCode);
    EXPECT_EQ(outcome.marks, road.marks);
    if (road.boxText) {
      EXPECT_NE(outcome.boxText.find(road.boxText), std::wstring::npos);
      EXPECT_NE(outcome.boxText.find(L"错误代码："), std::wstring::npos);
      EXPECT_NE(outcome.boxText.find(L"错误信息："), std::wstring::npos);
    } else {
      EXPECT_TRUE(outcome.boxText.empty());
    }
  }
}

}  // namespace

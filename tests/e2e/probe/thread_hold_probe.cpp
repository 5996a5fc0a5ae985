// Holds back the workers of a running program's thread pool, as a machine too busy to run them
// would, until told to let them go. Attached to the program as its debugger, it hears of each
// new thread before the thread runs; it suspends every one started after the attach whose start
// lies outside the program's own image (a thread the program makes itself starts at a routine
// of its own; a pool worker at the system's), and resumes them once the release file exists.
// Holding one worker would not do: the pool starts another, which takes the queued work. Then it
// detaches and leaves the program running.
// Appends one line to REPORT at each step: "attached", "held" (at the first worker held),
// "released", or "ended" when the program ended while attached.
// Usage: thread_hold_probe.exe PROGRAM.EXE REPORT RELEASE
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring g_report;

void Report(const char* line) {
  HANDLE file = ::CreateFileW(g_report.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = std::string(line) + "\n";
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

DWORD ProcessNamed(const std::wstring& name) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (::lstrcmpiW(entry.szExeFile, name.c_str()) == 0) found = entry.th32ProcessID;
  }
  ::CloseHandle(snapshot);
  return found;
}

// The size of the image mapped at `base` in the process, from its headers; 0 when unreadable.
SIZE_T ImageSize(HANDLE process, LPVOID base) {
  IMAGE_DOS_HEADER dos{};
  IMAGE_NT_HEADERS nt{};
  SIZE_T read = 0;
  if (!::ReadProcessMemory(process, base, &dos, sizeof dos, &read) || read != sizeof dos) return 0;
  if (!::ReadProcessMemory(process, static_cast<const char*>(base) + dos.e_lfanew, &nt, sizeof nt, &read) ||
      read != sizeof nt) {
    return 0;
  }
  return nt.OptionalHeader.SizeOfImage;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 4) {
    std::printf("usage: thread_hold_probe PROGRAM.EXE REPORT RELEASE\n");
    return 2;
  }
  const std::wstring program = argv[1], release = argv[3];
  g_report = argv[2];
  ::LocalFree(argv);

  DWORD pid = 0;
  for (int waited = 0; !(pid = ProcessNamed(program)); waited += 100) {
    if (waited > 60000) return 1;
    ::Sleep(100);
  }
  if (!::DebugActiveProcess(pid)) return 1;
  ::DebugSetProcessKillOnExit(FALSE);

  const char* image = nullptr;
  SIZE_T imageSize = 0;
  bool attached = false;
  bool brokeIn = false;
  std::vector<HANDLE> held;
  const DWORD start = ::GetTickCount();
  for (;;) {
    DEBUG_EVENT event{};
    if (!::WaitForDebugEvent(&event, 50)) {
      // Every thread there was at the attach has been told of by now.
      if (!attached && image) {
        attached = true;
        Report("attached");
      }
      if ((!held.empty() && Exists(release)) || ::GetTickCount() - start > 300000) break;
      continue;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) ::CloseHandle(event.u.CreateProcessInfo.hFile);
        image = static_cast<const char*>(event.u.CreateProcessInfo.lpBaseOfImage);
        imageSize = ImageSize(event.u.CreateProcessInfo.hProcess, event.u.CreateProcessInfo.lpBaseOfImage);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) ::CloseHandle(event.u.LoadDll.hFile);
        break;
      case CREATE_THREAD_DEBUG_EVENT: {
        const char* at = reinterpret_cast<const char*>(event.u.CreateThread.lpStartAddress);
        HANDLE thread = nullptr;
        if (attached && !(at >= image && at < image + imageSize) &&
            ::DuplicateHandle(::GetCurrentProcess(), event.u.CreateThread.hThread, ::GetCurrentProcess(), &thread, 0,
                              FALSE, DUPLICATE_SAME_ACCESS)) {
          ::SuspendThread(thread);
          held.push_back(thread);
          if (held.size() == 1) Report("held");
        }
        break;
      }
      case EXCEPTION_DEBUG_EVENT:
        // The attach's own break-in is ours; every other exception is the program's.
        if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT && !brokeIn) {
          brokeIn = true;
        } else {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
        Report("ended");
        return 0;
      default:
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  for (HANDLE thread : held) {
    ::ResumeThread(thread);
    ::CloseHandle(thread);
  }
  if (!held.empty()) Report("released");
  ::DebugActiveProcessStop(pid);
  return held.empty() ? 1 : 0;
}

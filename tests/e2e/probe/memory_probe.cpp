// Watches the memory of a running program as Windows accounts for it, from outside: it walks
// the program's address space and notes the bytes the program holds (reserved or committed: what
// a 32-bit program's 2 GiB must hold) and the private bytes committed (its heap, stacks and
// private mappings), every 50 ms or, when a walk takes longer, after a rest as long as the walk.
// It waits up to SECONDS for the program to start, and stops when it ends, when SECONDS have
// passed, or when the file STOP_FILE appears. Sampling starts once the program shows a window:
// under Wine the target process answers each query of its memory itself, and walks back to back
// through its start-up slowed that start-up a great deal on a busy machine. One line of pairs:
//   found=1 samples=N peak_address_space=BYTES peak_private=BYTES first_private=BYTES
//   first_address_space=BYTES peak_address_space_all=BYTES
// Wine shows the memory that its own Unix side maps (system libraries, fonts, locale data) as
// reserved with no access and no allocation protection; where those lie inside the program's
// range (under user-mode emulation of 32-bit x86 they do, natively they lie above 2 GiB) they
// are counted only in peak_address_space_all, so that the figure is the program's own.
// Usage: memory_probe.exe PROGRAM_NAME SECONDS [STOP_FILE]
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

DWORD FindProcess(const wchar_t* name) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD pid = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (::_wcsicmp(entry.szExeFile, name) == 0) {
      pid = entry.th32ProcessID;
      break;
    }
  }
  ::CloseHandle(snapshot);
  return pid;
}

struct WindowSearch {
  DWORD pid;
  bool found;
};

BOOL CALLBACK NoteVisibleWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search->pid && ::IsWindowVisible(window)) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

bool ShowsAWindow(DWORD pid) {
  WindowSearch search{pid, false};
  ::EnumWindows(NoteVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct Sample {
  std::uint64_t addressSpace = 0;
  std::uint64_t addressSpaceAll = 0;
  std::uint64_t privateCommitted = 0;
};

bool HeldByWinesUnixSide(const MEMORY_BASIC_INFORMATION& region) {
  return region.State == MEM_RESERVE && region.Type == MEM_PRIVATE && region.AllocationProtect == PAGE_NOACCESS &&
         region.AllocationBase == region.BaseAddress;
}

bool Measure(HANDLE process, Sample& sample) {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);  // the probe is built for the architecture of the program it watches
  const auto end = reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress);
  sample = Sample();
  std::uintptr_t at = 0;
  while (at < end) {
    MEMORY_BASIC_INFORMATION region{};
    if (::VirtualQueryEx(process, reinterpret_cast<void*>(at), &region, sizeof region) != sizeof region) break;
    if (region.State != MEM_FREE) sample.addressSpaceAll += region.RegionSize;
    if (region.State != MEM_FREE && !HeldByWinesUnixSide(region)) sample.addressSpace += region.RegionSize;
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) sample.privateCommitted += region.RegionSize;
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return at > 0;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 3) {
    std::printf("usage: memory_probe PROGRAM_NAME SECONDS [STOP_FILE]\n");
    return 2;
  }
  const std::wstring name = argv[1];
  const DWORD limit = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000;
  const std::wstring stopFile = argc > 3 ? argv[3] : L"";
  ::LocalFree(argv);

  const DWORD start = ::GetTickCount();
  auto timeLeft = [&] { return ::GetTickCount() - start < limit; };
  auto stopAsked = [&] {
    return !stopFile.empty() && ::GetFileAttributesW(stopFile.c_str()) != INVALID_FILE_ATTRIBUTES;
  };

  DWORD pid = 0;
  while (!(pid = FindProcess(name.c_str())) && timeLeft() && !stopAsked()) ::Sleep(50);
  HANDLE process = pid ? ::OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid) : nullptr;
  if (!process) {
    std::printf("found=0\n");
    return 1;
  }

  while (!ShowsAWindow(pid) && timeLeft() && !stopAsked() && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    ::Sleep(50);
  }

  Sample peak, first, now;
  int samples = 0;
  while (timeLeft() && !stopAsked()) {
    if (::WaitForSingleObject(process, 0) == WAIT_OBJECT_0) break;
    const DWORD walkStart = ::GetTickCount();
    if (Measure(process, now)) {
      if (samples == 0) first = now;
      ++samples;
      if (now.addressSpace > peak.addressSpace) peak.addressSpace = now.addressSpace;
      if (now.addressSpaceAll > peak.addressSpaceAll) peak.addressSpaceAll = now.addressSpaceAll;
      if (now.privateCommitted > peak.privateCommitted) peak.privateCommitted = now.privateCommitted;
    }
    // At least as long a rest as the walk took: on a busy machine a walk takes seconds, all of
    // them the program's own time, and walks back to back would slow what they measure.
    const DWORD walked = ::GetTickCount() - walkStart;
    ::Sleep(walked > 50 ? walked : 50);
  }
  ::CloseHandle(process);
  std::printf(
      "found=1 samples=%d peak_address_space=%llu peak_private=%llu first_private=%llu first_address_space=%llu "
      "peak_address_space_all=%llu\n",
      samples, static_cast<unsigned long long>(peak.addressSpace),
      static_cast<unsigned long long>(peak.privateCommitted), static_cast<unsigned long long>(first.privateCommitted),
      static_cast<unsigned long long>(first.addressSpace), static_cast<unsigned long long>(peak.addressSpaceAll));
  std::fflush(stdout);
  return 0;
}

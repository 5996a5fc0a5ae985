#include "common/unix_folder_link.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/wide_text.h"

namespace {

// Wine's own kernel32 exports; both hand back memory of the process heap.
using UnixFileNameFunction = char*(__cdecl*)(const wchar_t*);
using DosFileNameFunction = wchar_t*(__cdecl*)(const char*);

template <typename Function>
Function WineFunction(const char* name) {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel32 ? ::GetProcAddress(kernel32, name) : nullptr;
  // Through the generic function pointer type, which any function pointer converts to and from.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The Unix path of a Windows path whose folder exists, in the Unix side's own bytes (UTF-8).
std::string UnixPath(const Text& windowsPath) {
  auto toUnix = WineFunction<UnixFileNameFunction>("wine_get_unix_file_name");
  if (!toUnix) return std::string();
  char* unix = toUnix(AnsiToWide(windowsPath).c_str());
  if (!unix) return std::string();
  std::string path(unix);
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return path;
}

// Starts a Unix program with its arguments; false when it could not start. Wine gives no
// handle to wait on for a Unix process, so callers look for its outcome.
bool StartUnixProgram(const char* program, const std::vector<std::string>& arguments) {
  auto toDos = WineFunction<DosFileNameFunction>("wine_get_dos_file_name");
  if (!toDos) return false;
  wchar_t* dosProgram = toDos(program);
  if (!dosProgram) return false;
  std::wstring commandLine = L"\"" + std::wstring(dosProgram) + L"\"";
  ::HeapFree(::GetProcessHeap(), 0, dosProgram);
  for (const std::string& argument : arguments) commandLine += L" \"" + Utf8ToWide(argument) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  return true;
}

// True when Windows finds something at the path, even something it cannot open (a link
// that leads nowhere it can reach).
bool SomethingAt(const Text& path) {
  if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Waits up to 10 s until Windows finds something at the path (or no longer does).
bool WaitUntilThere(const Text& path, bool there) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (SomethingAt(path) == there) return true;
    ::Sleep(50);
  }
  return false;
}

// The Unix path of a Windows path, also when its last part does not exist yet.
std::string UnixPathOfPlace(const Text& windowsPath) {
  std::string path = UnixPath(windowsPath);
  const int slash = TextFindReverse(windowsPath, "\\");
  if (!path.empty() || slash < 1) return path;
  const std::string folder = UnixPath(TextLeft(windowsPath, slash - 1));
  return folder.empty() ? folder : folder + "/" + windowsPath.substr(static_cast<std::size_t>(slash));
}

}  // namespace

bool RunsUnderWine() { return WineFunction<UnixFileNameFunction>("wine_get_unix_file_name") != nullptr; }

UnixFolderLink::UnixFolderLink(const Text& link, const Text& target) : link_(link) {
  const std::string unixLink = UnixPathOfPlace(link);
  const std::string unixTarget = UnixPathOfPlace(target);
  if (unixLink.empty() || unixTarget.empty() || SomethingAt(link)) return;
  if (!StartUnixProgram("/bin/ln", {"-s", "--", unixTarget, unixLink})) return;
  unixLink_ = unixLink;
  made_ = WaitUntilThere(link, true);
}

UnixFolderLink::~UnixFolderLink() {
  if (!unixLink_.empty() && StartUnixProgram("/bin/rm", {"-f", "--", unixLink_})) WaitUntilThere(link_, false);
}

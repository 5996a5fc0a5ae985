#include "common/unix_link.h"

#include <windows.h>

#include <vector>

#include "base/wide_text.h"

namespace {

// Exported by Wine's kernel32 only; a cdecl function (checked on the 32-bit build, where the
// caller pops the argument). The result is allocated on the process heap.
using UnixFileNameFunction = char*(CDECL*)(LPCWSTR);

UnixFileNameFunction UnixFileName() {
  // Through void*: a FARPROC has no parameters, and casting it to the real type directly is
  // what -Wcast-function-type warns of.
  return reinterpret_cast<UnixFileNameFunction>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

std::string ExistingUnixPath(const Text& windowsPath) {
  const UnixFileNameFunction unixFileName = UnixFileName();
  if (!unixFileName) return std::string();
  char* name = unixFileName(AnsiToWide(windowsPath).c_str());
  if (!name) return std::string();
  std::string path = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return path;
}

// True when Windows finds something at the path, even something it cannot open (a link that
// leads nowhere it can reach).
bool SomethingAt(const Text& path) {
  if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Starts a Linux program through Wine. Wine gives no handle to wait on for it, so the caller
// waits for its effect.
bool StartUnixProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring command = Utf8ToWide(program);
  for (const std::string& argument : arguments) command += L" \"" + Utf8ToWide(argument) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  if (process.hThread) ::CloseHandle(process.hThread);
  if (process.hProcess) ::CloseHandle(process.hProcess);
  return true;
}

bool WaitUntil(bool there, const Text& path) {
  for (int waited = 0; waited < 30000; waited += 20) {
    if (SomethingAt(path) == there) return true;
    ::Sleep(20);
  }
  return false;
}

}  // namespace

bool RunsUnderWine() { return UnixFileName() != nullptr; }

std::string UnixPathOf(const Text& windowsPath) {
  std::string path = ExistingUnixPath(windowsPath);
  const int slash = TextFindReverse(windowsPath, "\\");
  if (!path.empty() || slash < 1) return path;
  const std::string folder = ExistingUnixPath(TextLeft(windowsPath, slash - 1));
  return folder.empty() ? folder : folder + "/" + windowsPath.substr(static_cast<std::size_t>(slash));
}

UnixLink::UnixLink(const Text& link, const Text& target) : link_(link) {
  const std::string unixLink = UnixPathOf(link);
  const std::string unixTarget = UnixPathOf(target);
  if (unixLink.empty() || unixTarget.empty() || SomethingAt(link)) return;
  made_ = StartUnixProgram("/bin/ln", {"-s", "--", unixTarget, unixLink}) && WaitUntil(true, link);
}

UnixLink::~UnixLink() {
  const DWORD attributes = ::GetFileAttributesA(link_.c_str());
  const bool realFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  if (!SomethingAt(link_) || realFolder) return;  // gone already, or a folder that is no link
  const std::string unixLink = UnixPathOf(link_);
  if (!unixLink.empty() && StartUnixProgram("/bin/rm", {"-f", "--", unixLink})) WaitUntil(false, link_);
}

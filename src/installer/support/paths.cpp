#include "installer/support/paths.h"

#include <windows.h>
#include <dbghelp.h>
#include <shlwapi.h>

#include <string>
#include <type_traits>
#include <vector>

#include "base/system_library.h"
#include "base/wide_text.h"
#include "installer/support/wide_call_text.h"

bool IsExistingDirectory(const Text& path) {
  return ::PathIsDirectoryA(path.c_str()) == FILE_ATTRIBUTE_DIRECTORY;
}

void EnsureDirectoryExists(Text& path) {
  path = WithFinalBackslash(path);
  // dbghelp.dll is no library that Windows keeps one copy of for every program, so it is taken
  // from the system folder by its full path (imagehlp's function of that name may only pass the
  // call on to whatever dbghelp.dll the search finds).
  using MakeSureDirectoryPathExistsFn = BOOL(WINAPI*)(PCSTR);
  static_assert(std::is_same<MakeSureDirectoryPathExistsFn, decltype(&::MakeSureDirectoryPathExists)>::value, "");
  const SystemLibrary dbghelp(L"dbghelp.dll");
  if (const auto make = dbghelp.Entry<MakeSureDirectoryPathExistsFn>("MakeSureDirectoryPathExists")) {
    make(path.c_str());
  }
}

Text WithFinalBackslash(Text path) {
  if (!TextEndsWith(path, "\\")) path += "\\";
  return path;
}

Text WithoutFinalBackslashes(Text path) {
  while (TextEndsWith(path, "\\")) path.pop_back();
  return path;
}

Text FullPath(const Text& path) {
  const std::wstring wide = AnsiToWide(path);
  if (wide.empty()) return Text();
  return WideToAnsi(WideCallText([&wide](wchar_t* buffer, DWORD size) {
    return ::GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
  }).c_str());
}

Text OwnProgramPath() {
  std::vector<char> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return Text();
    if (n < buffer.size()) return Text(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
  return Text();
}

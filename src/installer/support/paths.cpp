#include "installer/support/paths.h"

#include <windows.h>
#include <dbghelp.h>
#include <shlwapi.h>

#include <type_traits>

#include "base/call_text.h"
#include "base/system_library.h"
#include "runtime/path_text.h"

bool IsExistingDirectory(const Text& path) {
  return ::PathIsDirectoryA(path.c_str()) == FILE_ATTRIBUTE_DIRECTORY;
}

namespace {

// dbghelp.dll is no library that Windows keeps one copy of for every program, so it is taken
// from the system folder by its full path (imagehlp's function of that name may only pass the
// call on to whatever dbghelp.dll the search finds).
const wchar_t kFolderMakerLibrary[] = L"dbghelp.dll";

}  // namespace

FolderMakerHeld::FolderMakerHeld() : library_(kFolderMakerLibrary) {}

void EnsureDirectoryExists(Text& path) {
  path = WithFinalBackslash(path);
  using MakeSureDirectoryPathExistsFn = BOOL(WINAPI*)(PCSTR);
  static_assert(std::is_same<MakeSureDirectoryPathExistsFn, decltype(&::MakeSureDirectoryPathExists)>::value, "");
  const SystemLibrary dbghelp(kFolderMakerLibrary);
  if (const auto make = dbghelp.Entry<MakeSureDirectoryPathExistsFn>("MakeSureDirectoryPathExists")) {
    make(path.c_str());
  }
}

Text OwnProgramPath() {
  return AnsiCallText([](char* buffer, DWORD size) { return ::GetModuleFileNameA(nullptr, buffer, size); });
}

/*
 * Makes a typed install folder with every missing parent folder, and reads the running program's
 * own file path.
 */
#include "installer/support/paths.h"

#include <windows.h>

#include "base/call_text.h"
#include "runtime/folders.h"
#include "runtime/path_text.h"

void EnsureDirectoryExists(Text& path) {
  path = WithFinalBackslash(path);
  MakeFolderLevels(path);
}

Text OwnProgramPath() {
  return AnsiCallText([](char* buffer, DWORD size) { return ::GetModuleFileNameA(nullptr, buffer, size); });
}

#include <windows.h>
#include <shlobj.h>

#include "base/shell_library.h"
#include "runtime/path_text.h"
#include "runtime/shell.h"

namespace {

// Kinds 1 to 8 are resolved by the shell; 0 marks the three kinds with calls of their own.
int CsidlOfKind(int kind) {
  switch (kind) {
    case 1: return CSIDL_PERSONAL;
    case 2: return CSIDL_FAVORITES;
    case 3: return CSIDL_DESKTOPDIRECTORY;
    case 4: return CSIDL_FONTS;
    case 5: return CSIDL_STARTMENU;
    case 6: return CSIDL_PROGRAMS;
    case 7: return CSIDL_STARTUP;
    case 8: return CSIDL_APPDATA;
    default: return 0;
  }
}

// These calls give back the size they would need when the path does not fit, leaving the
// buffer unfilled: such a count is a failure, not a path.
bool FitsBuffer(UINT count) { return count > 0 && count < MAX_PATH; }

// A folder path that a call wrote into the buffer, ending in "\"; empty when it is empty.
Text FolderInBuffer(char (&buffer)[MAX_PATH]) {
  buffer[MAX_PATH - 1] = '\0';
  const Text path(buffer);
  if (path.empty()) return Text();
  // A final byte 5C may be the trail byte of a GBK character; only a real backslash ends it.
  return WithFinalBackslash(path);
}

}  // namespace

Text ShellFolderOfCsidl(int csidl) {
  char buffer[MAX_PATH] = {};
  if (!shell::SHGetSpecialFolderPathA(nullptr, buffer, csidl, FALSE)) return Text();
  return FolderInBuffer(buffer);
}

Text ShellSpecialFolder(int kind) {
  if (int csidl = CsidlOfKind(kind)) return ShellFolderOfCsidl(csidl);
  char buffer[MAX_PATH] = {};
  bool ok = false;
  if (kind == 9) {
    ok = FitsBuffer(::GetWindowsDirectoryA(buffer, MAX_PATH));
  } else if (kind == 10) {
    ok = FitsBuffer(::GetSystemDirectoryA(buffer, MAX_PATH));
  } else if (kind == 11) {
    ok = FitsBuffer(::GetTempPathA(MAX_PATH, buffer));
  }
  return ok ? FolderInBuffer(buffer) : Text();
}

// The process's first code. The program's own WinMain (src/installer/entry/win_main.cpp) runs
// only after the C run time has started, which this entry point starts in turn.
#include <windows.h>

#include "base/system_library.h"

// The C run time's own start: its initialisers, the static objects' constructors, then WinMain.
extern "C" int WinMainCRTStartup();

// The executable's entry point (the link names it). Where libraries may come from is settled
// before the C run time or any static object's constructor can load one.
extern "C" int SetupProcessStart() {
  RestrictLibrarySearch();
  LoadLaterLibrariesFromSystemFolder();
  return WinMainCRTStartup();
}

// The process's start: the program entry runs the whole program on this, the UI thread; when
// it returns, the run time ends the process (exit routines, exit code 0).
#include <windows.h>

#include "installer/program_entry.h"
#include "runtime/exit.h"
#include "runtime/system_library.h"

// The C run time's own start: its initialisers, the static objects' constructors, then WinMain.
extern "C" int WinMainCRTStartup();

// The executable's entry point (the link names it). Where libraries may come from is settled
// before the C run time or any static object's constructor can load one.
extern "C" int SetupProcessStart() {
  RestrictLibrarySearch();
  return WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ProgramEntry();
  RtExit(0);
}

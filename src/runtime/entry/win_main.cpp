// The process's start: the program entry runs the whole program on this, the UI thread; when
// it returns, the run time ends the process (exit routines, exit code 0).
#include <windows.h>

#include "installer/program_entry.h"
#include "runtime/exit.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ProgramEntry();
  RtExit(0);
}

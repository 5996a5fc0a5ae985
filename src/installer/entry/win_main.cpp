// The process's WinMain: the run time runs the program entry on this, the UI thread, and ends
// the process when it returns.
#include <windows.h>

#include "installer/program_entry.h"
#include "runtime/program_run.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { RtRunProgram(&ProgramEntry); }

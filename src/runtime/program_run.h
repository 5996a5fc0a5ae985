// The program's run on the UI thread, from its entry to the end of the process.
#pragma once

using RtProgramEntry = int (*)();

// Runs the program entry; when it returns, ends the process as RtExit(0) does (exit routines,
// exit code 0), whatever the entry returned.
[[noreturn]] void RtRunProgram(RtProgramEntry entry);

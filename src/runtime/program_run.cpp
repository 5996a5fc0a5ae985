/*
 * Runs the program entry, then ends the process with code 0.
 */
#include "runtime/program_run.h"

#include "runtime/exit.h"

void RtRunProgram(RtProgramEntry entry) {
  entry();
  RtExit(0);
}

// The run time's exit routines, its exit and its fatal error.
#pragma once

using RtExitRoutine = void (*)();

// Records an exit routine; the routines run once, in the order recorded, when the process
// ends through the run time (RtExit, a fatal error, or the program entry returning).
void RtRegisterExitRoutine(RtExitRoutine routine);

// Runs the exit routines that have not run yet. Safe to call more than once.
void RtRunExitRoutines();

// True once an exit has begun; no window event is dispatched any more from then on.
bool RtExitStarted();

// Hook that the window services install so that an exit stops event dispatch first.
using RtExitHook = void (*)();
void RtSetExitHook(RtExitHook hook);

// Runs the exit routines and ends the process with the code. Does not return.
[[noreturn]] void RtExit(int exitCode);

// Shows the fatal error box ("运行时出错!") with the error's number and text
// (runtime/error_numbers.h), then ends as RtExit(-1).
[[noreturn]] void RtReportError(int errorNumber);

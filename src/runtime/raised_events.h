// Events that components raise, and the routines bound to them, run on the UI thread whichever
// thread raised them.
#pragma once

#include <cstdint>

#include "runtime/window_types.h"

// Raises a component's event (for example the ZIP extractor's progress). Runs the bound
// routine, if any, on the UI thread; a component without a bound routine ignores it.
void RtRaiseEvent(RtControlRef control, int event, std::int32_t arg1 = 0, std::int32_t arg2 = 0);

// For the run time's start, on the UI thread: makes the message-only window that runs the
// routines raised on other threads.
void CreateRaisedEventWindow();

// The setup window's layout binds its events to routines by name; this table gives the run time
// the routine behind each name.
#pragma once

#include "runtime/window.h"

// The routines the setup window's layout names, for the run time to bind its events to.
const RtRoutineBinding* SetupWindowRoutines(int& count);

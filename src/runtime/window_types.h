// The names by which the program and the run time speak of windows, controls and the routines
// bound to their events.
#pragma once

#include <cstdint>

using RtWindowId = std::uint32_t;
using RtControlId = std::uint32_t;

// A control of a loaded window, as passed to components such as the ZIP extractor.
struct RtControlRef {
  RtWindowId window;
  RtControlId control;
};

// An event routine bound by name in the window layout. Event arguments, where an event passes
// any (the label's mouse release passes the pointer position and the pressed control), arrive
// as integers; a routine that reads none ignores them.
using RtEventRoutine = void (*)(std::int32_t arg1, std::int32_t arg2);
struct RtRoutineBinding {
  const char* name;
  RtEventRoutine routine;
};

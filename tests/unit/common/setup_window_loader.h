// Loads the real setup window from the real layout, once per test program, with the test's own
// event routines in place of the installer's.
#pragma once

#include "runtime/window.h"

void LoadSetupWindowOnce(const RtRoutineBinding* routines, int count);

template <int N>
void LoadSetupWindowOnce(const RtRoutineBinding (&routines)[N]) {
  LoadSetupWindowOnce(routines, N);
}

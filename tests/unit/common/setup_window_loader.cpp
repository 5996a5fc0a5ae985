#include "common/setup_window_loader.h"

#include "installer/setup_window_ids.h"

void LoadSetupWindowOnce(const RtRoutineBinding* routines, int count) {
  // The run time loads its layouts once per process; a second load would find the window there.
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  RtSetEventRoutines(routines, count);
  RtOtherHelp(kRtServiceReady);
  RtLoadStartWindow(SetupWindow);
  RtProcessEvents();
}

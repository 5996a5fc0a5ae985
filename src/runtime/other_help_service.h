// The services of RtOtherHelp, by the numbers the program passes.
#pragma once

enum RtOtherHelpService : int {
  kRtServiceExitRoutine = 3,  // record an exit routine
  kRtServiceReady = 6,        // make the run time ready: OLE, the current folder, the layouts
};

#include "installer/program_entry.h"

#include <new>

#include "installer/globals.h"
#include "installer/setup_window_events.h"
#include "installer/setup_window_ids.h"
#include "installer/support/registry_access.h"
#include "runtime/exit.h"

int ProgramEntry() {
  int count = 0;
  const RtRoutineBinding* routines = SetupWindowRoutines(count);
  RtSetEventRoutines(routines, count);

  RtOtherHelp(kRtServiceReady);
  CreateGlobalObjects();
  RtOtherHelp(kRtServiceExitRoutine, &OnProgramExit);
  StartupRoutine();
  RtLoadStartWindow(SetupWindow);
  RtMessageLoop();
  return 0;
}

RegistryAccess* CreateGlobalObjects() {
  g_registry.Reset(new (std::nothrow) RegistryAccess());
  if (!g_registry) RtReportError(kRtErrorNoMemory);
  return g_registry.Get();
}

int StartupRoutine() { return 0; }

void OnProgramExit() {
  Text().swap(g_installDir);
  g_registry.Reset();
}

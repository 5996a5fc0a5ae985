#include "installer/program_entry.h"

#include <new>

#include "installer/globals.h"
#include "installer/setup_window_events.h"
#include "installer/setup_window_ids.h"
#include "installer/support/registry_access.h"
#include "installer/update_staging.h"
#include "runtime/exit.h"
#include "runtime/files.h"

Text g_installDir;
RegistryAccess* g_registry = nullptr;
HANDLE g_registryThread = nullptr;

namespace {

// The uninstall entry is a handful of registry writes; this is ample.
constexpr DWORD kRegistryThreadWait = 10000;

const RtRoutineBinding kSetupWindowRoutines[] = {
    {"OnSetupWindowCreated", [](std::int32_t, std::int32_t) { OnSetupWindowCreated(); }},
    {"OnSetupWindowDestroying", [](std::int32_t, std::int32_t) { OnSetupWindowDestroying(); }},
    {"OnInstallClicked", [](std::int32_t, std::int32_t) { OnInstallClicked(); }},
    {"OnTryNowClicked", [](std::int32_t, std::int32_t) { OnTryNowClicked(); }},
    {"OnBrowseClicked", [](std::int32_t, std::int32_t) { OnBrowseClicked(); }},
    {"OnPublisherLabelClicked",
     [](std::int32_t position, std::int32_t pressed) { OnPublisherLabelClicked(position, pressed); }},
};

}  // namespace

const RtRoutineBinding* SetupWindowRoutines(int& count) {
  count = static_cast<int>(sizeof(kSetupWindowRoutines) / sizeof(kSetupWindowRoutines[0]));
  return kSetupWindowRoutines;
}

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
  g_registry = new (std::nothrow) RegistryAccess();
  if (!g_registry) RtReportError(kRtErrorNoMemory);
  return g_registry;
}

int StartupRoutine() { return 0; }

void OnProgramExit() {
  Text().swap(g_installDir);
  delete g_registry;
  g_registry = nullptr;
}

void OnSetupWindowDestroying() {
  if (g_installDir.empty()) return;  // no install was started in this run
  RtDeleteFile(g_installDir + "\\piugins.zip");
  // A close while the update thread waited for the network abandons the update: no step of it
  // runs any more (the window's destruction waited for one that had begun), and what it left
  // goes. The uninstall entry, written beside it, is let finish first.
  RtDeleteFile(g_installDir + "\\gengxin.zip");
  RemoveUpdateStaging(g_installDir);
  WaitForRegistryThread(kRegistryThreadWait);
}

#include "installer/window_destroying.h"

#include <windows.h>

#include "installer/globals.h"
#include "installer/uninstall_entry.h"
#include "installer/update_staging.h"
#include "runtime/files.h"

namespace {

// The uninstall entry is a handful of registry writes; this is ample.
constexpr DWORD kRegistryThreadWait = 10000;

}  // namespace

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

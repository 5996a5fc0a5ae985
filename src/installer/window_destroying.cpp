#include "installer/window_destroying.h"

#include "installer/globals.h"
#include "installer/install_state.h"
#include "installer/tool_names.h"
#include "installer/uninstall_entry.h"
#include "installer/update_staging.h"
#include "runtime/files.h"

void OnSetupWindowDestroying() {
  // Nothing is deleted when no install was started in this run, or when the folder's name no
  // longer leads to the folder the install used: nothing under it is the install's.
  if (InstallFolderStillHeld(g_installDir)) {
    RtDeleteFile(InFolder(g_installDir, kCarriedArchiveFile));
    // A close while the update thread waited for the network abandons the update: no step of
    // it runs any more (the window's destruction waited for one that had begun), and what it
    // left goes.
    RtDeleteFile(InFolder(g_installDir, kUpdateArchiveFile));
    RemoveUpdateStaging(g_installDir);
  }
  // The uninstall entry, written beside the update, is let finish first.
  WaitForRegistryThread(kRegistryThreadWait);
}

#include "installer/window_destroying.h"

#include <windows.h>

#include <cstdint>

#include "installer/install_state.h"
#include "installer/tool_names.h"
#include "installer/uninstall_entry.h"
#include "installer/update_staging.h"

namespace {

// How long the close spends on an abandoned update's staging folder. An update may stage up to
// 10,000 files, which take many seconds to delete under Wine; the close must end the process
// within 2 s of the click, on a slow machine too. What is left goes at the next install.
constexpr std::uint64_t kStagingRemovalAtClose = 500;  // ms

}  // namespace

void OnSetupWindowDestroying() {
  // Nothing is deleted when no install was started in this run, or when the folder's name no
  // longer leads to the folder the install used: nothing under it is the install's.
  // Each deletion asks that right before its name.
  const HeldFolder& installFolder = InstallFolder();
  if (installFolder.Held()) {
    installFolder.DeleteFileBelow(kCarriedArchiveFile, ReadOnlyFile::kKeep);
    // A close while the update thread waited for the network or unpacked abandons the update:
    // no step of it runs any more (the window's destruction waited for one that had begun, and
    // the unpacking stops at its next entry or piece), and what it left goes.
    installFolder.DeleteFileBelow(kUpdateArchiveFile, ReadOnlyFile::kKeep);
    const std::uint64_t until = ::GetTickCount64() + kStagingRemovalAtClose;
    RemoveUpdateStaging(installFolder, [until] { return ::GetTickCount64() < until; });
  }
  // The uninstall entry, written beside the update, is let finish first.
  WaitForRegistryThread(kRegistryThreadWait);
}

#include "installer/install_click.h"

#include <windows.h>

#include "installer/globals.h"
#include "installer/install_state.h"
#include "installer/installation.h"
#include "installer/refuse_install_folder.h"
#include "installer/setup_window_ids.h"
#include "installer/status_line.h"
#include "installer/support/delay.h"
#include "installer/support/delete_by_mask.h"
#include "installer/support/paths.h"
#include "installer/support/protected_folders.h"
#include "installer/tool_names.h"
#include "installer/update_staging.h"
#include "runtime/folders.h"
#include "runtime/path_text.h"
#include "runtime/registry_commands.h"
#include "runtime/window.h"

namespace {

Text ReadPathBox() { return RtReadTextProperty(SetupWindow, InstallPathEdit, kPropEditContent); }

// The folder is judged by where it really is, and held from then on, so that the folder judged
// is the one cleaned and written: false when the text names no folder, or a folder that is no
// install folder (none at all, a drive's root, a folder that Windows or the shell own).
bool HoldJudgedFolder(const Text& typed) {
  if (typed.empty() || !HoldInstallFolder(typed)) return false;
  // What the pause before has not looked up of the well-known folders (a folder that was there
  // already had no pause) is looked up now, with the window answering between the pieces.
  RtBusyWork busy;
  while (LookUpProtectedFoldersPiece()) busy.Poll();
  if (IsProtectedFolder(typed) || IsProtectedOpenedFolder(HeldInstallFolder())) return false;
  // Judged by name a moment after it was held: the name must still lead to it.
  return InstallFolderStillHeld(typed);
}

}  // namespace

void OnInstallClicked() {
  // The pauses below dispatch window messages, so a second click would run this handler again
  // inside the first; it is ignored until this click has ended.
  InstallClick click;
  if (!click) return;

  RtDeleteRegistryItem(kRtRootCurrentUser, kOtherProductValue);

  if (!IsExistingDirectory(ReadPathBox())) {
    ShowStatus("安装进度：正在创建安装目录...");
    // The well-known folders that the check below compares with are looked up meanwhile.
    PauseOneSecondPreparing(LookUpProtectedFoldersPiece);
    Text folder = ReadPathBox();  // the user may have edited the box during the pause
    // Judged before anything is made: a folder refused below must not be left made inside the
    // Windows folder, or made where a folder the shell names belongs.
    if (IsProtectedNewFolder(folder)) {
      RefuseInstallFolder();
      return;
    }
    EnsureDirectoryExists(folder);
  }

  // Nothing is deleted from a folder that is not the tool's own. (The click ends without an
  // install on every refusal below, and lets the held folder go.)
  const Text typed = ReadPathBox();
  if (!HoldJudgedFolder(typed)) {
    RefuseInstallFolder();
    return;
  }
  // The names joined to it hold two "\" in a row, as they always have.
  AcceptInstallFolder(WithFinalBackslash(typed));

  ShowStatus("安装进度：正在清空旧版文件...");
  PauseOneSecondPreparing({PrepareMaskDeletion});
  // Each deletion asks first whether the folder's name still leads to the folder judged; once
  // it leads elsewhere, nothing more is deleted and the click ends.
  static const char* const kOldFileMasks[] = {"*.exe", "*.fne", "*.epk", "*.dll", "*.zip", "*.fnr"};
  for (const char* mask : kOldFileMasks) {
    if (!DeleteFilesByMask(InstallFolder(), mask)) {
      RefuseInstallFolder();
      return;
    }
  }
  // An update abandoned by a close may have left its staging folder (its archive went above):
  // up to 10,000 files, which take seconds to delete, so the window keeps painting meanwhile
  // (the close stays held and a second click is ignored, as in the pauses).
  {
    RtBusyWork busy;
    RemoveUpdateStaging(InstallFolder(), [&busy] {
      busy.Poll();
      return true;
    });
  }

  if (!IsExistingDirectory(ReadPathBox()) || !InstallFolderStillHeld(g_installDir)) {
    RefuseInstallFolder();
    return;
  }
  RtWriteProperty(SetupWindow, InstallButton, kPropButtonDisabled, 1);
  click.StartInstallation();
  RunInstallation();
}

#include "installer/window_startup.h"

#include <windows.h>

#include "installer/globals.h"
#include "installer/running_app.h"
#include "installer/setup_window_ids.h"
#include "installer/support/registry_access.h"
#include "installer/support/special_folders.h"
#include "installer/tool_names.h"
#include "runtime/shell.h"
#include "runtime/window.h"

void OnSetupWindowCreated() {
  CloseRunningApp(Text(kMainProgramFile), std::nullopt);

  const Text remembered =
      g_registry ? g_registry->ReadString(Text("HKEY_CURRENT_USER\\") + kUninstallKey, kInstallFolderValue) : Text();
  RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, remembered);
  if (RtReadTextProperty(SetupWindow, InstallPathEdit, kPropEditContent).empty()) {
    // The shell's folder already ends in "\", so the default holds two in a row; it is shown
    // and later used just so.
    const Text defaultFolder = InFolder(ShellSpecialFolder(kAppDataKind), kToolFolder) + "\\";
    RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, defaultFolder);
  }

  SYSTEMTIME now = {};
  ::GetLocalTime(&now);
  RtWriteProperty(SetupWindow, VersionLabel, kPropLabelTitle, IntToText(now.wYear) + "." + IntToText(now.wMonth));
}

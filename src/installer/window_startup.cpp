#include "installer/window_startup.h"

#include <windows.h>

#include "installer/globals.h"
#include "installer/running_app.h"
#include "installer/setup_window_ids.h"
#include "installer/support/registry_access.h"
#include "runtime/shell.h"
#include "runtime/window.h"

void OnSetupWindowCreated() {
  CloseRunningApp(Text("plnrmain.exe"), std::nullopt);

  const Text remembered =
      g_registry ? g_registry->ReadString(
                       "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\devuvevore",
                       "lujing")
                 : Text();
  RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, remembered);
  if (RtReadTextProperty(SetupWindow, InstallPathEdit, kPropEditContent).empty()) {
    // The shell's folder already ends in "\", so the default holds two in a row; it is shown
    // and later used just so.
    RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, ShellSpecialFolder(8) + "\\tvplnrtl\\");
  }

  SYSTEMTIME now = {};
  ::GetLocalTime(&now);
  RtWriteProperty(SetupWindow, VersionLabel, kPropLabelTitle, IntToText(now.wYear) + "." + IntToText(now.wMonth));
}

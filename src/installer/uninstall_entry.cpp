#include "installer/uninstall_entry.h"

#include "build_settings.h"
#include "installer/globals.h"
#include "installer/tool_names.h"
#include "runtime/registry_commands.h"

namespace {

void WriteEntryValue(const char* valueName, const Text& data) {
  RtWriteRegistryItem(kRtRootCurrentUser, Text(kUninstallKey) + "\\" + valueName, data);
}

}  // namespace

// The texts are stored exactly as joined: after the cleaning `g_installDir` ends in "\", so the
// file paths hold two in a row, as the next run's path box will show the folder.
void WriteUninstallEntry() {
  WriteEntryValue("DisplayName", kToolName);
  WriteEntryValue("DisplayIcon", InFolder(g_installDir, kLauncherFile));
  WriteEntryValue("DisplayVersion", "v3.1");
  WriteEntryValue("URLInfoAbout", HOME_PAGE_URL);
  WriteEntryValue("UninstallString", InFolder(g_installDir, kUninstallerFile));
  WriteEntryValue("Publisher", "杭州Vexmor网络科技有限公司");
  WriteEntryValue(kInstallFolderValue, g_installDir);
}

DWORD WINAPI RegistryThreadProc(LPVOID) {
  WriteUninstallEntry();
  return 0;
}

void WaitForRegistryThread(DWORD timeoutMs) {
  // The handle is set on the UI thread before the update thread starts, and it is never closed
  // while the process runs, so any thread may wait on it.
  if (g_registryThread) ::WaitForSingleObject(g_registryThread, timeoutMs);
}

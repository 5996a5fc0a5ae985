#include "installer/uninstall_entry.h"

#include <windows.h>

#include <memory>

#include "build_settings.h"
#include "installer/globals.h"
#include "installer/tool_names.h"
#include "runtime/registry_commands.h"

namespace {

void WriteEntryValue(const char* valueName, const Text& data) {
  RtWriteRegistryItem(kRtRootCurrentUser, Text(kUninstallKey) + "\\" + valueName, data);
}

}  // namespace

// The texts are stored exactly as joined: after the cleaning the install folder ends in "\", so
// the file paths hold two in a row, as the next run's path box will show the folder.
void WriteUninstallEntry(const Text& installDir) {
  WriteEntryValue("DisplayName", kToolName);
  WriteEntryValue("DisplayIcon", InFolder(installDir, kLauncherFile));
  WriteEntryValue("DisplayVersion", "v3.1");
  WriteEntryValue("URLInfoAbout", HOME_PAGE_URL);
  WriteEntryValue("UninstallString", InFolder(installDir, kUninstallerFile));
  WriteEntryValue("Publisher", "杭州Vexmor网络科技有限公司");
  WriteEntryValue(kInstallFolderValue, installDir);
}

DWORD WINAPI RegistryThreadProc(LPVOID parameter) {
  const std::unique_ptr<const Text> installDir(static_cast<const Text*>(parameter));
  if (installDir) WriteUninstallEntry(*installDir);
  return 0;
}

namespace {

DWORD WINAPI RegistryWork(LPVOID parameter) {
  RegistryThreadProc(parameter);
  ::SetEvent(g_registryThread.Get());
  return 0;
}

}  // namespace

void StartRegistryThread() {
  // The thread's own copy: the exit routine releases the global, and a close that does not
  // wait for the thread to end (its wait has a limit) must not pull the folder from under it.
  auto installDir = std::make_unique<Text>(g_installDir);
  // A worker of the process's thread pool writes it, not a thread made for it: WinINet's
  // asynchronous mode runs the update check's requests on that pool a moment later, and the
  // worker idle by then takes them. Under Wine every thread holds 2 MiB, and an ended one's
  // stays until another ends, so a thread of its own would hold them through the update check.
  // The event the waits below wait on is set once the entry is written.
  g_registryThread.Reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!g_registryThread) return;
  if (::QueueUserWorkItem(RegistryWork, installDir.get(), WT_EXECUTEDEFAULT)) {
    installDir.release();
  } else {
    g_registryThread.Reset();
  }
}

void WaitForRegistryThread(DWORD timeoutMs) {
  // The handle is set on the UI thread before the update thread starts, and it is never closed
  // while the process runs, so any thread may wait on it.
  if (g_registryThread) ::WaitForSingleObject(g_registryThread.Get(), timeoutMs);
}

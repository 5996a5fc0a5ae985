#include "installer/window_commands.h"

#include <windows.h>
#include <shellapi.h>

#include "base/shell_library.h"
#include "build_settings.h"
#include "installer/globals.h"
#include "installer/install_state.h"
#include "installer/setup_window_ids.h"
#include "installer/tool_names.h"
#include "runtime/exit.h"
#include "runtime/shell.h"
#include "runtime/window.h"

namespace {

// The try-now button shows up a moment before the update thread's finish is over; the process
// must not end under that thread while it still moves buttons and deletes the archives.
constexpr DWORD kUpdateFinishWait = 10000;

}  // namespace

void OnBrowseClicked() {
  // A cancelled dialog leaves the box as it is, typed text included.
  const Text chosen = ShellBrowseForFolder("请选择TovaroPlenora安装目录");
  if (chosen.empty()) return;
  RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, InFolder(chosen, kToolFolder) + "\\");
}

void OnTryNowClicked() {
  WaitForUpdateFinished(kUpdateFinishWait);
  InstallFolder().DeleteFileBelow(kCarriedArchiveFile, ReadOnlyFile::kKeep);
  ShellExecuteFile(InFolder(g_installDir, kLauncherFile));
  RtExit(0);
}

void OnPublisherLabelClicked(std::int32_t, std::int32_t) { ShellOpen(HOME_PAGE_URL); }

void ShellOpen(const Text& url) {
  shell::ShellExecuteA(nullptr, "open", url.c_str(), "", "", SW_SHOWNORMAL);
}

#include "installer/install_click.h"

#include <windows.h>
#include <dbghelp.h>
#include <shlwapi.h>

#include <type_traits>

#include "installer/globals.h"
#include "installer/install_state.h"
#include "installer/installation.h"
#include "installer/setup_window_ids.h"
#include "installer/support/delay.h"
#include "installer/support/delete_by_mask.h"
#include "installer/support/protected_folders.h"
#include "installer/update_staging.h"
#include "runtime/registry_commands.h"
#include "runtime/system_library.h"
#include "runtime/window.h"

namespace {

const char kInvalidFolderMessage[] = "所写目录格式错误，请重新选择目录!";

Text ReadPathBox() { return RtReadTextProperty(SetupWindow, InstallPathEdit, kPropEditContent); }

void ShowStatus(const Text& status) { RtWriteProperty(SetupWindow, StatusLabel, kPropLabelTitle, status); }

void PauseOneSecond() { DelayWithMessagePump(1000, true, 0, false); }

// The click ends here without an install: a later click may start again.
void RefuseFolder() {
  RtMessageBox(kInvalidFolderMessage, MB_OK | MB_ICONERROR);
  EndInstallClickWithoutInstall();
}

}  // namespace

bool IsExistingDirectory(const Text& path) {
  return ::PathIsDirectoryA(path.c_str()) == FILE_ATTRIBUTE_DIRECTORY;
}

void EnsureDirectoryExists(Text& path) {
  if (!TextEndsWith(path, "\\")) path += "\\";
  // dbghelp.dll is no library that Windows keeps one copy of for every program, so it is taken
  // from the system folder by its full path (imagehlp's function of that name may only pass the
  // call on to whatever dbghelp.dll the search finds).
  using MakeSureDirectoryPathExistsFn = BOOL(WINAPI*)(PCSTR);
  static_assert(std::is_same<MakeSureDirectoryPathExistsFn, decltype(&::MakeSureDirectoryPathExists)>::value, "");
  const SystemLibrary dbghelp(L"dbghelp.dll");
  if (const auto make = dbghelp.Entry<MakeSureDirectoryPathExistsFn>("MakeSureDirectoryPathExists")) {
    make(path.c_str());
  }
}

void OnInstallClicked() {
  // The pauses below dispatch window messages, so a second click would run this handler again
  // inside the first; it is ignored until this click has ended.
  if (!BeginInstallClick()) return;

  // The maker's other product leaves this value; the tool takes its place.
  RtDeleteRegistryItem(kRtRootCurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tovhelper\\chushihua");

  if (!IsExistingDirectory(ReadPathBox())) {
    ShowStatus("安装进度：正在创建安装目录...");
    PauseOneSecond();
    Text folder = ReadPathBox();  // the user may have edited the box during the pause
    EnsureDirectoryExists(folder);
  }

  // Nothing is deleted from a folder that is not the tool's own: no folder at all, a drive's
  // root, or a folder that Windows or the shell own.
  const Text typed = ReadPathBox();
  if (typed.empty() || IsProtectedFolder(typed)) {
    RefuseFolder();
    return;
  }
  g_installDir = typed;

  ShowStatus("安装进度：正在清空旧版文件...");
  PauseOneSecond();
  static const char* const kOldFileMasks[] = {"*.exe", "*.fne", "*.epk", "*.dll", "*.zip", "*.fnr"};
  for (const char* mask : kOldFileMasks) DeleteFilesByMask(g_installDir, mask);
  // An update abandoned by a close may have left its staging folder (gengxin.zip went above).
  RemoveUpdateStaging(g_installDir);

  if (!IsExistingDirectory(ReadPathBox())) {
    RefuseFolder();
    return;
  }
  RtWriteProperty(SetupWindow, InstallButton, kPropButtonDisabled, 1);
  RunInstallation();
}

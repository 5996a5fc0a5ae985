#include "installer/shortcuts.h"

#include <windows.h>

#include "installer/globals.h"
#include "installer/support/special_folders.h"
#include "installer/tool_names.h"
#include "runtime/com.h"
#include "runtime/file_replace.h"
#include "runtime/files.h"
#include "runtime/folders.h"
#include "runtime/path_text.h"
#include "runtime/shell.h"

namespace {

// The type library by its full path: by its bare name, the search for it would start in the
// setup's own folder, where anyone may have left a file of that name.
bool CreateScriptShell(RtComObject& shell) {
  const Text systemFolder = ShellSpecialFolder(kSystemKind);
  if (systemFolder.empty()) return false;
  const Text typeLibrary = systemFolder + "wshom.ocx";
  return RtComCreate(shell, "WshShell", &typeLibrary) == 1;
}

}  // namespace

bool CreateShellShortcut(Text& name, const Text& target, std::optional<Text> arguments,
                         std::optional<Text> icon, std::optional<std::int32_t> windowStyle,
                         std::optional<Text> description, std::optional<Text> hotkey,
                         const std::function<void()>& between) {
  if (TextContains(name, "\\")) name = FileTitle(name, std::nullopt);
  const Text desktop = SpecialFolderPath(std::nullopt);
  name = TextContains(name, ".lnk", true) ? desktop + name : desktop + name + ".lnk";

  // The old shortcut goes even when no new one can be written: as a name, a link under it
  // included (dangling or not), which the save would otherwise write through.
  FreeFileName(name, ReadOnlyFile::kKeep);

  const TextList parts = TextSplit(target, "\\");
  if (parts.Count() < 2) return false;
  Text workingFolder;
  for (int i = 1; i < parts.Count(); ++i) workingFolder += parts.At(i) + "\\";

  RtComObject shell;
  if (!CreateScriptShell(shell)) return false;
  between();
  RtComObject shortcut = RtComCallObjectMethod(shell, "CreateShortcut", {RtComArg::FromText(name)});
  RtComClear(shell);
  if (RtComIsEmpty(shortcut)) return false;

  if (!RtComWriteProperty(shortcut, "TargetPath", RtComArg::FromText(target))) return false;
  RtComWriteProperty(shortcut, "WorkingDirectory", RtComArg::FromText(workingFolder));
  Text iconLocation;
  if (icon) {
    iconLocation = *icon;
  } else if (!FileExtension(target).empty()) {
    iconLocation = target + ",0";
  } else {
    iconLocation = "SHELL32.dll,4";
  }
  RtComWriteProperty(shortcut, "IconLocation", RtComArg::FromText(iconLocation));
  RtComWriteProperty(shortcut, "WindowStyle", RtComArg::FromInt(windowStyle.value_or(0)));
  RtComWriteProperty(shortcut, "Description", RtComArg::FromText(description.value_or(Text())));
  RtComWriteProperty(shortcut, "Arguments", RtComArg::FromText(arguments.value_or(Text())));
  // The shortcut object refuses an empty hot key; like the settings above, that goes unread.
  RtComWriteProperty(shortcut, "Hotkey", RtComArg::FromText(hotkey.value_or(Text())));
  between();
  RtComCallMethod(shortcut, "Save");
  RtComClear(shortcut);
  return true;
}

void PrepareShortcuts() {
  ShellPrepareShortcuts(InFolder(g_installDir, kLauncherFile));
  RtComObject shell;
  CreateScriptShell(shell);
}

void CreateDesktopShortcut(const std::function<void()>& between) {
  Text name = kToolName;
  CreateShellShortcut(name, InFolder(g_installDir, kLauncherFile), std::nullopt, std::nullopt, std::nullopt,
                      Text(kToolDescription), std::nullopt, between);
}

void CreateStartMenuShortcuts(const std::function<void()>& between) {
  const Text startMenu = ShellSpecialFolder(kStartMenuKind);
  if (startMenu.empty()) return;
  // The folder already ends in "\": the joined paths hold two in a row before the maker's folder.
  const Text brandFolder = InFolder(startMenu, kStartMenuFolder);
  // When it cannot be made, the saves below fail and the shortcuts are simply missing.
  MakeFolderLevels(brandFolder);
  const Text toolDescription = kToolDescription;
  ShellCreateShortcut(InFolder(brandFolder, kToolName) + ".lnk", InFolder(g_installDir, kLauncherFile), &toolDescription);
  between();
  const Text uninstallDescription = kUninstallDescription;
  ShellCreateShortcut(InFolder(brandFolder, kUninstallShortcutName) + ".lnk", InFolder(g_installDir, kUninstallerFile),
                      &uninstallDescription);
}

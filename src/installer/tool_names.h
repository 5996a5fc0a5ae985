// The installed tool's fixed names and texts: its files, its registry entry, its folders and
// shortcuts. Each is spelled here once; a file name is joined to its folder where it is used.
#pragma once

#include "runtime/text.h"

// Files and folders in the install folder.
constexpr char kCarriedArchiveFile[] = "piugins.zip";      // written, extracted, deleted at the finish
constexpr char kLauncherFile[] = "inplnrtl.exe";           // what the shortcuts and the try-now button start
constexpr char kUninstallerFile[] = "Uninstall.exe";
constexpr char kMainProgramFile[] = "plnrmain.exe";        // ended before its files are replaced
constexpr char kAppPackageFile[] = "plnrapp.epk";          // the package the update reply names by digest
constexpr char kUpdateArchiveFile[] = "gengxin.zip";       // the downloaded update
constexpr char kUpdateStagingFolder[] = "gengxin.staging"; // where the update is unpacked and checked

// `name` in `folder`, joined as the install always joins them: with a "\" in between, also after
// a folder that already ends in one (the stored and shown paths keep both).
inline Text InFolder(const Text& folder, const char* name) { return folder + "\\" + name; }

// The folder the path box proposes below the folder the user picks or the application data.
constexpr char kToolFolder[] = "tvplnrtl";

// The uninstall entry, below HKEY_CURRENT_USER, and its value that remembers the install folder.
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\devuvevore";
constexpr char kInstallFolderValue[] = "lujing";
// A value the maker's other product leaves below HKEY_CURRENT_USER; the tool takes its place.
constexpr char kOtherProductValue[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tovhelper\\chushihua";

// The tool as the user sees it: the uninstall entry's name, the shortcuts' names and text.
constexpr char kToolName[] = "TovarozoPlenora工具";
constexpr char kToolDescription[] = "TovarozoPlenora工具，让装修更简单";
constexpr char kStartMenuFolder[] = "Tovaro";
constexpr char kUninstallShortcutName[] = "卸载zoPlenora工具";
constexpr char kUninstallDescription[] = "TovarozoPlenora卸载程序";

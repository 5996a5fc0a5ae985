// The run time's shell library.
#pragma once

#include "runtime/text.h"

// Kinds 1 to 11: documents, favourites, desktop folder, fonts, Start menu, programs, startup,
// application data, Windows folder, system folder, temporary folder. The path ends in "\"; the
// empty text when the folder cannot be determined or the kind is unknown.
Text ShellSpecialFolder(int kind);

// The folder the shell names for a CSIDL (SHGetSpecialFolderPathA, which does not create it),
// ending in "\"; the empty text when the shell names none.
Text ShellFolderOfCsidl(int csidl);

// Writes a shortcut through the shell link object (IShellLinkA + IPersistFile): target, show
// command SW_SHOW, then the optional description, arguments and working folder. ".lnk" is
// appended only when the path holds no "." at all. Creates no folder. Whatever bears the name
// (a file, or a link, which keeps what it leads to) is replaced as a name. True when saved.
bool ShellCreateShortcut(const Text& shortcutPath, const Text& target, const Text* description = nullptr,
                         const Text* arguments = nullptr, const Text* workingFolder = nullptr);

// Makes a shell link object, gives it `target` as its path and lets it go unsaved: the shell
// loads its libraries and sets up its namespace for the first path it is given, which the
// shortcuts made after this are then spared. Writes nothing.
void ShellPrepareShortcuts(const Text& target);

// The folder dialog rooted at the desktop, with an edit box, owned by the active window; every
// top-level window of the program is disabled while it is open. The chosen folder's path, or the
// empty text when cancelled or when the item has no file-system path.
Text ShellBrowseForFolder(const Text& title, bool listFiles = false);

// ShellExecuteA with no owner window; the verb, parameters and working folder default to none,
// the empty text and the empty text, the show mode to SW_SHOWNORMAL. Does not wait. True when
// ShellExecuteA reported success.
bool ShellExecuteFile(const Text& file, const Text* verb = nullptr, const Text* parameters = nullptr,
                      const Text* workingFolder = nullptr, int showMode = 1);

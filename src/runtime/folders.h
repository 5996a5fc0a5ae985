// Whether a name is a folder, and folders made along a path. Both see a link as Windows' name
// lookup shows it: a link to a folder is a folder, and folders are made through a link on the
// way as through any folder. A caller that must not follow links holds its levels instead
// (HoldFolderLevel, runtime/file_replace.h).
#pragma once

#include "runtime/text.h"

// True exactly when PathIsDirectoryA reports a directory (16); any other answer is false.
bool IsExistingDirectory(const Text& path);

// True when something that is no folder bears the name: a file, or a link that does not show
// as a folder. False when nothing is there, the name cannot be read, or it is a folder.
bool IsExistingNonFolder(const Text& path);

// Makes the folder and every missing folder above it, the outermost first ("/" counts as "\").
// A level that cannot be made is passed over (a drive root, a server or a share cannot be made,
// but is there); true when the whole path is a folder at the end.
bool MakeFolderLevels(const Text& folder);

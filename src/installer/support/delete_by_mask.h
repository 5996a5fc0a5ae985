// Deleting the files of one folder that match a mask.
#pragma once

#include "installer/support/held_folder.h"
#include "runtime/text.h"

// Deletes every file directly in the held `folder` that matches `mask` (an empty mask stands for
// "*.*"), read-only ones included, as "scripting.FileSystemObject" would; sub-folders are not
// touched. Each goes as a name: a link under a matching name goes as a link, and what it leads to
// is not changed. Whether the folder's name still leads to the folder held is asked before each
// name: once it leads elsewhere nothing more is deleted, and the result is false. When the file
// system object cannot be made, nothing is deleted. Other failures are silent.
bool DeleteFilesByMask(const HeldFolder& folder, const Text& mask);

// Makes one deletion object and lets it go, deleting nothing: its library is loaded then, which
// the deletions after it are spared. For the pause before the deletions.
void PrepareMaskDeletion();

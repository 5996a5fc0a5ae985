// Deleting the files of one folder that match a mask.
#pragma once

#include "runtime/text.h"

// Deletes every file directly in `folder` that matches `mask` (an empty mask stands for "*.*"),
// read-only ones included, as "scripting.FileSystemObject" would; sub-folders are not touched.
// Each goes as a name: a link under a matching name goes as a link, and what it leads to is not
// changed. `folder` receives a final "\" when it lacks one, but only once the file system
// object exists: when it cannot be made, nothing is deleted and the folder text stays as it
// was. Failures are silent.
void DeleteFilesByMask(Text& folder, const Text& mask);

// Makes one deletion object and lets it go, deleting nothing: its library is loaded then, which
// the deletions after it are spared. For the pause before the deletions.
void PrepareMaskDeletion();

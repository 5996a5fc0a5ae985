// The install's own path routines: the typed folder made, and the program's own file. The path
// texts themselves (a final "\", a folder, a full path) are runtime/path_text.h's; whether a
// name is a folder, and folders made along a path, runtime/folders.h's.
#pragma once

#include "runtime/text.h"

// Gives the variable a final "\" when it has none, then creates every missing folder of it,
// the outermost first (MakeFolderLevels). The outcome is not reported.
void EnsureDirectoryExists(Text& path);

// The full path of the setup program's own file; the empty text when it cannot be read.
Text OwnProgramPath();

// The install's own path routines: folders tested and made, and the program's own file. The
// path texts themselves (a final "\", a folder, a full path) are runtime/path_text.h's.
#pragma once

#include "base/system_library.h"
#include "runtime/text.h"

// True exactly when PathIsDirectoryA reports a directory (16); any other answer is false.
bool IsExistingDirectory(const Text& path);

// Gives the variable a final "\" when it has none, then creates every missing folder of it,
// the outermost first. The outcome is not reported.
void EnsureDirectoryExists(Text& path);

// Holds the library that EnsureDirectoryExists makes folders with loaded while it lives, so a
// call made meanwhile does not load it anew. Made in the pause before a folder is made.
class FolderMakerHeld {
 public:
  FolderMakerHeld();

 private:
  SystemLibrary library_;
};

// The full path of the setup program's own file; the empty text when it cannot be read.
Text OwnProgramPath();

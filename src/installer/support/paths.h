// The path routines the install shares: folders tested and made, a path's final "\", a full
// path, and the program's own file.
#pragma once

#include "runtime/text.h"

// True exactly when PathIsDirectoryA reports a directory (16); any other answer is false.
bool IsExistingDirectory(const Text& path);

// Gives the variable a final "\" when it has none, then creates every missing folder of it,
// the outermost first. The outcome is not reported.
void EnsureDirectoryExists(Text& path);

// `path` with a final "\" when it has none. A final byte 5C that is the trail byte of a GBK
// character is no "\": such a path gets one.
Text WithFinalBackslash(Text path);

// `path` without any "\" at its end.
Text WithoutFinalBackslashes(Text path);

// The full path Windows makes of `path` (a relative one resolved against the current folder,
// "." and ".." removed); the empty text when it cannot.
Text FullPath(const Text& path);

// The full path of the setup program's own file; the empty text when it cannot be read.
Text OwnProgramPath();

// The install click: the folder is checked, made and cleaned before the installation starts.
#pragma once

#include "runtime/text.h"

// True exactly when PathIsDirectoryA reports a directory (16); any other answer is false.
bool IsExistingDirectory(const Text& path);

// Gives the variable a final "\" when it has none, then creates every missing folder of it,
// the outermost first. The outcome is not reported.
void EnsureDirectoryExists(Text& path);

// Refuses a folder that is no install folder, makes a missing one, deletes the old program
// files from it and starts the installation sequence.
void OnInstallClicked();

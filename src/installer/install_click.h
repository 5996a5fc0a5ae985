// The install click: the folder is checked, made and cleaned before the installation starts.
#pragma once

// Refuses a folder that is no install folder, makes a missing one, deletes the old program
// files from it and starts the installation sequence.
void OnInstallClicked();

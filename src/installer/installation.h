// The installation sequence that an accepted install click starts.
#pragma once

// Fills the progress bar, writes and extracts the carried archive, starts the uninstall entry's
// thread, creates the ticked shortcuts and starts the update thread. On the UI thread. When the
// archive cannot be written, or its extraction does not deal with every entry, the failure
// message shows and the process ends with 0.
void RunInstallation();

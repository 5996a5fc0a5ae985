// The installation sequence that an accepted install click starts.
#pragma once

// Fills the progress bar, writes and extracts the carried archive, starts the uninstall entry's
// thread, creates the ticked shortcuts and starts the update thread. On the UI thread.
void RunInstallation();

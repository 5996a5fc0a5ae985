// The setup window's creation: what the window shows before the user does anything.
#pragma once

// Ends a running copy of the tool's main program, fills the path box with the remembered install
// folder (or the default one below the application-data folder) and the version label with the
// current year and month.
void OnSetupWindowCreated();

#include "installer/setup_window_events.h"

// Filled in with the update check.
void CheckForUpdateAndFinish() {}
DWORD WINAPI UpdateThreadProc(LPVOID) { CheckForUpdateAndFinish(); return 0; }

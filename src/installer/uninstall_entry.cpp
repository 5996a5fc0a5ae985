#include "installer/setup_window_events.h"

// Filled in with the uninstall entry.
void WriteUninstallEntry() {}
DWORD WINAPI RegistryThreadProc(LPVOID) { WriteUninstallEntry(); return 0; }

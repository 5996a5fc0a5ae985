#include "installer/setup_window_events.h"

// Filled in with the shortcuts.
void CreateDesktopShortcut() {}
void CreateStartMenuShortcuts() {}

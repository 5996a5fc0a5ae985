#include "installer/setup_window_events.h"

// Filled in with the window start-up.
void OnSetupWindowCreated() {}

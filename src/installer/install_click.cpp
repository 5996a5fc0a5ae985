#include "installer/setup_window_events.h"

// Filled in with the install click.
void OnInstallClicked() {}

#include "installer/setup_window_events.h"

// Filled in with the window commands.
void OnBrowseClicked() {}
void OnTryNowClicked() {}
void OnPublisherLabelClicked(std::int32_t, std::int32_t) {}
void ShellOpen(const Text&) {}

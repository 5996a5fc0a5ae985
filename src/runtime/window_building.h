// Building a window from its layout: the frame, the controls with their looks and state, and
// the program's routines bound to their events by name.
#pragma once

#include <memory>

#include "runtime/loaded_window.h"
#include "runtime/window_layout.h"

// Builds the window of a layout; null (nothing shown) when any part of it cannot be made.
std::unique_ptr<LoadedWindow> BuildWindow(const WindowLayout& layout);

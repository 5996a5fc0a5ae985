// The skinned window's painting: Window::Paint draws the part to be repainted into the back
// buffer (Window::Render: the background, then each control's look or text, then the frame's
// buttons) and copies it to the screen. The face is drawn whole by this code, so that the
// controls' transparency and opacity come out right over the background.
#pragma once

#include "skinkit/skin_window.h"

namespace skin {

// How much of a progress bar's width its picture fills.
int FilledWidth(const ControlState& s);

}  // namespace skin

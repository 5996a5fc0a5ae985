// The rectangles of the skinned window's controls: where a control's state puts it, what a change
// of its state touches, and whether two parts of the window meet.
#pragma once

#include <windows.h>

#include "skinkit/skin_window.h"

namespace skin {

// Where the control's state puts it on the face.
RECT StateRect(const ControlState& s);

// Both rectangles' bounds; an empty one adds nothing.
RECT Union(const RECT& a, const RECT& b);

// The part of the window a change of a control's state touches. A progress bar whose position
// alone moved changes only between its old and its new filled width: its picture is drawn
// from the left, cut at the filled width.
RECT TouchedRect(Kind kind, const ControlState& before, const ControlState& after);

// Whether the two rectangles share a pixel: a part of the window outside the area to paint
// is not drawn.
bool Meets(const RECT& a, const RECT& b);

}  // namespace skin

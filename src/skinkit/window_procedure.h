// The skinned window's procedures: the face's (Window::FaceProc, Window::Handle) with what the
// mouse does on it (hit test, hover, press, release, pointer), and the shadow's, which lets
// every input through to what lies below.
#pragma once

#include "skinkit/skin_window.h"

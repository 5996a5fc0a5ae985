// The path box: an edit control of the layout is the system's real EDIT control, a child of the
// face, so typing, selection, the clipboard and Chinese input work as everywhere. Here: its
// procedure's one addition, its place and look from the control's state (Window::PlaceChild), and
// its text back into that state (Window::OnEditChanged).
#pragma once

#include <windows.h>

namespace skin {

// The child id of control i's EDIT is kFirstChildId + i.
constexpr int kFirstChildId = 1000;

// Makes Ctrl+A select the whole text of `edit`, as people expect of a path box.
void SubclassPathBox(HWND edit);

}  // namespace skin

// The state other threads hand to the skinned window: Window::Read and Window::Update from any
// thread, and Window::SyncChildren, by which the UI thread carries a change over to the real
// child controls. A change takes effect at once under the window's lock; what it touched is
// gathered and repainted by the UI thread with its next messages, which another thread only ever
// posts to.
#pragma once

#include <windows.h>

namespace skin {

// Posted to the face by another thread that changed a control: the UI thread repaints what the
// changes touched and brings the child controls up to date.
constexpr UINT kSyncMessage = WM_APP + 0x51;

}  // namespace skin

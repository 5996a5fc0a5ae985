#include "runtime/process_events.h"

#include <windows.h>

// Dispatches every message waiting for the calling thread, then returns. Safe on any thread:
// a thread without a message queue simply finds nothing.
void RtProcessEvents() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {  // left for the message loop, which ends on it
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// Dispatching the messages that wait for the calling thread, for work that must not let a window
// freeze.
#pragma once

// Dispatches every message waiting for the calling thread, then returns.
void RtProcessEvents();

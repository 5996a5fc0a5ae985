// The update check after the install, and the install's finish, on a thread of their own.
#pragma once

#include <windows.h>

// Asks the update service for the current application package, downloads and applies a newer
// one, then shows the try-now button and marks the install finished.
void CheckForUpdateAndFinish();

// The update thread: runs CheckForUpdateAndFinish.
DWORD WINAPI UpdateThreadProc(LPVOID parameter);

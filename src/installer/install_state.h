// Keeps the install's roads safe while the window stays responsive: a second click on the
// install button during the click's pauses starts nothing, a close of the window while the
// install or its worker threads run is held until the finish, and the try-now click can wait
// for the update thread's finish before the process ends.
#pragma once

#include <windows.h>

// The install click calls this first; false means a click is already under way (ignore it).
// On true the window's close is held from now on.
bool BeginInstallClick();

// The install click ended without starting the installation sequence (for example the
// invalid-folder box): a later click may start again and a held close goes ahead.
void EndInstallClickWithoutInstall();

// The update thread calls this as the very last thing of its finish: the install is complete,
// a held close goes ahead.
void MarkUpdateFinished();

// Waits, dispatching the calling thread's messages, until the update thread's finish is done
// or the timeout passes. True when the finish is done (or no install ever started).
bool WaitForUpdateFinished(DWORD timeoutMilliseconds);

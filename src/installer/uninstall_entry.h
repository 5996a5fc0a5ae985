// The uninstall entry under HKEY_CURRENT_USER, written by a worker of the thread pool.
#pragma once

#include <windows.h>

#include "runtime/text.h"

// Writes the entry's seven values for the install folder.
void WriteUninstallEntry(const Text& installDir);

// The registry thread: writes the uninstall entry for the install folder its parameter points
// to, a Text on the heap that the thread owns from its start and frees.
DWORD WINAPI RegistryThreadProc(LPVOID parameter);

// Starts the registry thread, a worker of the process's thread pool, with its own copy of this
// run's install folder (`g_installDir`); `g_registryThread` gets an event that is set once the
// entry is written. Called on the UI thread.
void StartRegistryThread();

// How long the install's finish and the window's destruction give the registry thread to end
// before they go on; the entry is a handful of registry writes, so this is ample.
constexpr DWORD kRegistryThreadWait = 10000;

// Waits up to the timeout for the registry thread, when one was started, to end; the update
// thread's finish calls it so that the uninstall entry is complete before the process can end.
void WaitForRegistryThread(DWORD timeoutMs);

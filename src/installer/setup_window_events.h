// The routines the setup window's layout binds to its events, and the routines they run.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/text.h"

// Window events.
void OnSetupWindowCreated();
void OnSetupWindowDestroying();
void OnInstallClicked();
void OnTryNowClicked();
void OnBrowseClicked();
void OnPublisherLabelClicked(std::int32_t pointerPosition, std::int32_t pressedControl);

// The install road.
void RunInstallation();
void CreateDesktopShortcut();
void CreateStartMenuShortcuts();
void WriteUninstallEntry();
DWORD WINAPI RegistryThreadProc(LPVOID parameter);
// Waits up to the timeout for the registry thread, when one was started, to end; the update
// thread's finish calls it so that the uninstall entry is complete before the process can end.
void WaitForRegistryThread(DWORD timeoutMs);
void CheckForUpdateAndFinish();
DWORD WINAPI UpdateThreadProc(LPVOID parameter);
void ShellOpen(const Text& url);

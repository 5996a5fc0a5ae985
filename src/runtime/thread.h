// The run time's thread library.
#pragma once

#include <windows.h>

#include <cstdint>

using RtThreadRoutine = DWORD(WINAPI*)(LPVOID parameter);

// CreateThread with default security and a 256 KiB stack reservation (thread.cpp says why); the
// thread starts at once. With a handle
// variable the thread's handle is stored there once CreateThread has returned (the caller owns
// it); without one the handle is closed at once. 1 when the thread was created, else 0.
int ThreadStart(RtThreadRoutine routine, LPVOID parameter = nullptr, HANDLE* handleVariable = nullptr);

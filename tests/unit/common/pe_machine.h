// The architecture of programs and libraries, read from their files, for tests of what a
// 32-bit program sees on 64-bit Windows.
#pragma once

#include <windows.h>

#include "runtime/text.h"

// The machine field of a PE file's header (IMAGE_FILE_MACHINE_I386, _AMD64), or 0 when the file
// is missing or no PE file.
WORD PeMachine(const Text& path);

// The machine this test program itself is built for.
WORD OwnMachine();

// True when this is a 32-bit program running on 64-bit Windows (WOW64).
bool RunsUnderWow64();

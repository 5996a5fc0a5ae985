// Finding a running process by the file name of its program.
#pragma once

#include <windows.h>

#include "runtime/text.h"

// The id of the first process in a Toolhelp snapshot whose executable file name equals `name`:
// byte for byte when caseSensitive, otherwise after lower-casing the ASCII letters of both
// (double-byte characters are left as they are). 0 when none matches or no snapshot is taken.
DWORD FindProcessIdByName(const Text& name, bool caseSensitive);

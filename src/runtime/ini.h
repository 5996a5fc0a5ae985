// The run time's INI command.
#pragma once

#include "runtime/text.h"

// Sets key=value in the section of the INI file (a full path) with WritePrivateProfileStringA,
// on a copy of the file that then replaces it as a name: a link under the name is replaced,
// never written through or read. 1 on success; 0 when the file cannot be read or written, or is
// read-only.
int RtWriteIniValue(const Text& file, const Text& section, const Text& key, const Text& value);

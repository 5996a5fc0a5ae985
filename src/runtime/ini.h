// The run time's INI command.
#pragma once

#include "runtime/text.h"

// Sets key=value in the section of the INI file (a full path), as WritePrivateProfileStringA
// does, keeping what else the file holds; the file is replaced as a whole (RtWriteFile), so a
// link under its name is replaced, never written through. 1 on success; 0 when the file cannot
// be written or is read-only.
int RtWriteIniValue(const Text& file, const Text& section, const Text& key, const Text& value);

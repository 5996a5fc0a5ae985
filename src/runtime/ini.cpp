#include <windows.h>

#include "runtime/registry_commands.h"

int RtWriteIniValue(const Text& file, const Text& section, const Text& key, const Text& value) {
  return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) ? 1 : 0;
}

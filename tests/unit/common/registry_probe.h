// Registry helpers for tests: a throwaway key below HKEY_CURRENT_USER, and reads that show a
// value the way Windows holds it, independent of the code under test.
#pragma once

#include <windows.h>

#include "runtime/text.h"

// Deletes the key with everything below it when made and when it goes.
class ThrowawayKey {
 public:
  explicit ThrowawayKey(Text subKey, HKEY root = HKEY_CURRENT_USER);
  ~ThrowawayKey();
  ThrowawayKey(const ThrowawayKey&) = delete;
  ThrowawayKey& operator=(const ThrowawayKey&) = delete;

 private:
  HKEY root_;
  Text subKey_;
};

struct RawRegistryValue {
  bool exists = false;
  DWORD type = 0;
  Bytes data;
};

RawRegistryValue ReadRawValue(const Text& subKey, const Text& name, HKEY root = HKEY_CURRENT_USER);
bool KeyExistsAt(const Text& subKey, HKEY root = HKEY_CURRENT_USER);

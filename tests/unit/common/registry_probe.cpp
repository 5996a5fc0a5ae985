/*
 * Registry probes for tests: a key that is cleared on both ends of its owner's life, and reads
 * that return the type and bytes of a value exactly as stored.
 */
#include "common/registry_probe.h"

#include <utility>

#include "base/handles.h"

// Deleting on construction clears anything left behind by an earlier run, so each test starts
// without the key.
ThrowawayKey::ThrowawayKey(Text subKey, HKEY root) : root_(root), subKey_(std::move(subKey)) {
  ::RegDeleteTreeA(root_, subKey_.c_str());
}

ThrowawayKey::~ThrowawayKey() { ::RegDeleteTreeA(root_, subKey_.c_str()); }

RawRegistryValue ReadRawValue(const Text& subKey, const Text& name, HKEY root) {
  RawRegistryValue raw;
  UniqueRegKey key;
  if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return raw;
  DWORD size = 0;
  // The first query passes no buffer and only learns the type and size.
  if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &raw.type, nullptr, &size) != ERROR_SUCCESS) return raw;
  raw.data.resize(size);
  raw.exists =
      ::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &raw.type, raw.data.data(), &size) == ERROR_SUCCESS;
  // Trims the buffer to the size the second read reported; if that read failed, exists stays
  // false.
  raw.data.resize(size);
  return raw;
}

bool KeyExistsAt(const Text& subKey, HKEY root) {
  UniqueRegKey key;
  return ::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

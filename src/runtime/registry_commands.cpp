/*
 * Maps root numbers to registry root keys and writes or deletes one registry item named by a path
 * whose last part is the value name; both commands split the path the same way and report 1 or 0.
 */
#include "runtime/registry_commands.h"

#include "base/handles.h"

namespace {

// Splits "key\value" at the last "\" (searched character by character, so the trail byte of a
// double-byte character is never taken for it). Without a "\" the key is the root itself.
void SplitItemPath(const Text& path, Text& key, Text& value) {
  int p = TextFindReverse(path, "\\");
  if (p == -1) {
    key.clear();
    value = path;
    return;
  }
  // p is the 1-based position of the last "\", so the key keeps the p-1 bytes before it and the
  // value the bytes after it: "Software\App\Name" gives "Software\App" and "Name".
  key = TextLeft(path, p - 1);
  value = TextRight(path, static_cast<int>(path.size()) - p);
}

struct RegistryData {
  DWORD type;
  Bytes bytes;
};

RegistryData ToRegistryData(const RtRegistryValue& value) {
  if (const Text* text = std::get_if<Text>(&value)) {
    Bytes bytes = TextToBytes(*text);
    bytes.push_back(0);
    return {REG_SZ, std::move(bytes)};
  }
  if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) {
    // Stored little-endian, byte by byte, from the unsigned form so a negative number keeps its
    // bit pattern: -1 becomes FF FF FF FF.
    std::uint32_t n = static_cast<std::uint32_t>(*number);
    return {REG_DWORD, Bytes{static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                             static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)}};
  }
  return {REG_BINARY, std::get<Bytes>(value)};
}

}  // namespace

HKEY RtRegistryRootKey(int root) {
  switch (root) {
    case kRtRootClassesRoot: return HKEY_CLASSES_ROOT;
    case kRtRootCurrentConfig: return HKEY_CURRENT_CONFIG;
    case kRtRootCurrentUser: return HKEY_CURRENT_USER;
    case kRtRootLocalMachine: return HKEY_LOCAL_MACHINE;
    case kRtRootUsers: return HKEY_USERS;
    default: return nullptr;
  }
}

int RtWriteRegistryItem(int root, const Text& path, const RtRegistryValue& value) {
  HKEY rootKey = RtRegistryRootKey(root);
  if (!rootKey) return 0;
  Text keyPath, valueName;
  SplitItemPath(path, keyPath, valueName);
  UniqueRegKey key;
  if (::RegCreateKeyExA(rootKey, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        key.Put(), nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  RegistryData data = ToRegistryData(value);
  return ::RegSetValueExA(key.Get(), valueName.c_str(), 0, data.type, data.bytes.data(),
                          static_cast<DWORD>(data.bytes.size())) == ERROR_SUCCESS ? 1 : 0;
}

int RtDeleteRegistryItem(int root, const Text& path) {
  HKEY rootKey = RtRegistryRootKey(root);
  if (!rootKey) return 0;
  Text keyPath, valueName;
  SplitItemPath(path, keyPath, valueName);
  {
    UniqueRegKey key;
    if (::RegOpenKeyExA(rootKey, keyPath.c_str(), 0, KEY_SET_VALUE, key.Put()) == ERROR_SUCCESS &&
        ::RegDeleteValueA(key.Get(), valueName.c_str()) == ERROR_SUCCESS) {
      return 1;
    }
  }
  // When no such value could be deleted, the whole path is tried as a key, so "Software\App\Old"
  // removes the key Old when there is no value named Old to delete.
  return ::RegDeleteKeyA(rootKey, path.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

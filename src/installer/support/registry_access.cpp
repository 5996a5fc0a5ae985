/*
 * Reads and writes registry keys and values named by a text path whose first part is a root key's
 * name. Almost every method opens its key through OpenKey and holds the handle in a UniqueRegKey,
 * so it is closed on every return. The typed writers turn text or a number into the bytes the
 * registry stores and pass them to WriteValue; the typed readers convert ReadValue's bytes back.
 * The enumerations clear the caller's lists first and return how many entries they filled, or -1
 * when the key does not open.
 */
#include "installer/support/registry_access.h"

#include "runtime/exit.h"
#include "base/handles.h"
#include "runtime/registry_commands.h"
#include "runtime/process_events.h"

namespace {

// Sub-key and value names are read into a buffer of 256 characters, the NUL included.
constexpr DWORD kNameBufferSize = 256;

// The root key named by a key path's root text, or null.
HKEY RootKeyByName(const Text& root) {
  if (root == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
  if (root == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
  if (root == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (root == "HKEY_USERS") return HKEY_USERS;
  if (TextToUpper(root) == "HKEY_CURRENT_CONFIG") return HKEY_CURRENT_CONFIG;
  return nullptr;
}

// String values are stored with their terminating NUL, so "ab" is written as the three bytes 61 62
// 00.
Bytes WithNul(const Text& text) {
  Bytes bytes = TextToBytes(text);
  bytes.push_back(0);
  return bytes;
}

Text DescriptionOfType(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE - 字节集，值为：";
    case REG_SZ: return "REG_SZ - 字符串值，值为：";
    case REG_EXPAND_SZ: return "REG_REG_EXPAND_SZ - 可扩充字符串值，值为：";
    case REG_BINARY: return "REG_BINARY - 二进制，值为：";
    case REG_DWORD: return "REG_DWORD - DWORD，值为：";
    case REG_MULTI_SZ: return "REG_MULTI_SZ - 多字符串值，值为：";
    default: return Text();
  }
}

}  // namespace

RegistryAccess::~RegistryAccess() = default;

std::unique_ptr<RegistryAccess> RegistryAccess::Copy() const { return std::make_unique<RegistryAccess>(*this); }

// The path is cut at its first "\": for "HKEY_CURRENT_USER\Software\X" TextFind gives 18, the root
// text is the 17 characters before it and the sub-key "Software\X" after it. An empty sub-key is
// passed as null, which opens the root itself. With create true, missing keys along the sub-key
// are made. Every caller here wraps the returned handle in a UniqueRegKey.
HKEY RegistryAccess::OpenKey(const Text& keyPath, std::optional<bool> create) const {
  int p = TextFind(keyPath, "\\");
  HKEY root = RootKeyByName(TextLeft(keyPath, p - 1));
  if (!root) return nullptr;
  Text subKey = TextRight(keyPath, static_cast<int>(keyPath.size()) - p);
  const char* subKeyArg = subKey.empty() ? nullptr : subKey.c_str();
  HKEY key = nullptr;
  LONG status = create.value_or(false) ? ::RegCreateKeyA(root, subKeyArg, &key) : ::RegOpenKeyA(root, subKeyArg, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

// Enumeration stops at the first RegEnumKeyA failure, whether no sub-keys remain or a name does
// not fit the buffer. RtProcessEvents is called once per name found.
int RegistryAccess::EnumSubKeys(const Text& keyPath, TextList& names) const {
  names.Clear();
  UniqueRegKey key(OpenKey(keyPath, false));
  if (!key) return -1;
  char name[kNameBufferSize];
  for (DWORD index = 0; ::RegEnumKeyA(key.Get(), index, name, kNameBufferSize) == ERROR_SUCCESS; ++index) {
    names.Append(Text(name));
    RtProcessEvents();
  }
  return names.Count();
}

// The three lists stay parallel, entry k of each belonging to one value; 0 is returned when the
// value count cannot be read.
int RegistryAccess::EnumValues(const Text& keyPath, TextList& names, BytesList& data, IntList& types) const {
  names.Clear();
  data.Clear();
  types.Clear();
  UniqueRegKey key(OpenKey(keyPath, false));
  if (!key) return -1;
  DWORD valueCount = 0;
  if (::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  char name[kNameBufferSize];
  DWORD dataSize = 0;
  for (DWORD index = 0; index < valueCount; ++index) {
    DWORD nameSize = kNameBufferSize;
    DWORD type = REG_NONE;
    ::RegEnumValueA(key.Get(), index, name, &nameSize, nullptr, &type, nullptr, &dataSize);
    // The first enumeration only sizes the data; the extra byte, left 0, ends string data stored
    // without its NUL, and the stored entry keeps that length, so a REG_DWORD gives five bytes.
    Bytes buffer(static_cast<std::size_t>(dataSize) + 1, 0);
    nameSize = kNameBufferSize;
    if (::RegEnumValueA(key.Get(), index, name, &nameSize, nullptr, &type, buffer.data(), &dataSize) !=
        ERROR_SUCCESS) {
      continue;  // e.g. a name longer than the buffer: skipped, the next index still counts
    }
    names.Append(Text(name));
    data.Append(std::move(buffer));
    types.Append(static_cast<std::int32_t>(type));
  }
  return names.Count();
}

// Scans values by index until a name equals valueName byte for byte; REG_DWORD, for example, gives
// its description followed by "4". Running out of values or an undescribed type gives the empty
// text.
Text RegistryAccess::DescribeValueType(const Text& keyPath, const Text& valueName) const {
  UniqueRegKey key(OpenKey(keyPath, false));
  if (!key) return Text();
  char name[kNameBufferSize];
  for (DWORD index = 0;; ++index) {
    DWORD nameSize = kNameBufferSize;
    DWORD type = REG_NONE;
    DWORD dataSize = 0;
    if (::RegEnumValueA(key.Get(), index, name, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS) {
      return Text();
    }
    if (Text(name) == valueName) {
      Text description = DescriptionOfType(type);
      return description.empty() ? Text() : description + IntToText(type);
    }
  }
}

// With no valueName only whether the key opens is told.
bool RegistryAccess::ValueExists(const Text& keyPath, std::optional<Text> valueName) const {
  UniqueRegKey key(OpenKey(keyPath, false));
  if (!key) return false;
  if (!valueName) return true;
  BYTE probe[256];
  DWORD size = sizeof probe;
  LONG status = ::RegQueryValueExA(key.Get(), valueName->c_str(), nullptr, nullptr, probe, &size);
  // More data than the probe holds still means the value is there.
  return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

bool RegistryAccess::FlushKey(const Text& keyPath) const {
  UniqueRegKey key(OpenKey(keyPath, false));
  if (!key) return false;
  return ::RegFlushKey(key.Get()) == ERROR_SUCCESS;
}

bool RegistryAccess::WriteValue(const Text& keyPath, const Text& valueName, const Bytes& data,
                                std::optional<std::uint32_t> type) const {
  UniqueRegKey key(OpenKey(keyPath, true));
  if (!key) return false;
  return ::RegSetValueExA(key.Get(), valueName.c_str(), 0, type.value_or(REG_NONE), data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// *type is set as soon as the size query succeeds, so it can hold a type even when the second read
// fails and empty bytes are returned.
Bytes RegistryAccess::ReadValue(const Text& keyPath, const Text& valueName, std::uint32_t* type) const {
  UniqueRegKey key(OpenKey(keyPath, false));
  if (!key) return Bytes();
  DWORD storedType = REG_NONE;
  DWORD* typeOut = type ? &storedType : nullptr;
  DWORD size = 0;
  // The size query's status is not looked at: the size stays 0 when it fails.
  LONG status = ::RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, typeOut, nullptr, &size);
  if (type && status == ERROR_SUCCESS) *type = storedType;
  Bytes buffer(size, 0);
  DWORD readSize = size;
  status = ::RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, typeOut, buffer.data(), &readSize);
  if (status != ERROR_SUCCESS) return Bytes();
  if (type) *type = storedType;
  return buffer;
}

// The root comes from RtRegistryRootKey by number and is reopened with an empty sub-key name for a
// handle of its own; the default type here is REG_SZ, not WriteValue's REG_NONE.
bool RegistryAccess::WriteValueUnderRoot(int rootNumber, const Text& subKeyPath, const Text& valueName,
                                         const Bytes& data, std::optional<std::uint32_t> type) const {
  HKEY rootKey = RtRegistryRootKey(rootNumber);
  if (!rootKey) RtReportError(kRtErrorRegistryRootNumber);
  const REGSAM access = KEY_READ | KEY_WRITE;
  UniqueRegKey root;
  if (::RegOpenKeyExA(rootKey, "", 0, access, root.Put()) != ERROR_SUCCESS) return false;
  UniqueRegKey key;  // closed before the root
  if (::RegCreateKeyExA(root.Get(), subKeyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                        key.Put(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return ::RegSetValueExA(key.Get(), valueName.c_str(), 0, type.value_or(REG_SZ), data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// Little-endian, as REG_DWORD is stored: -2 becomes 0xFFFFFFFE, written FE FF FF FF.
bool RegistryAccess::WriteDword(const Text& keyPath, const Text& valueName, std::int32_t value) const {
  std::uint32_t n = static_cast<std::uint32_t>(value);
  Bytes bytes{static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n >> 16),
              static_cast<unsigned char>(n >> 24)};
  return WriteValue(keyPath, valueName, bytes, REG_DWORD);
}

// At most the first four bytes, lowest first: the two bytes 34 12 give 0x1234, and a missing value
// gives 0.
std::int32_t RegistryAccess::ReadDword(const Text& keyPath, const Text& valueName) const {
  Bytes bytes = ReadValue(keyPath, valueName);
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) n |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return static_cast<std::int32_t>(n);
}

bool RegistryAccess::WriteBinary(const Text& keyPath, const Text& valueName, const Bytes& value) const {
  return WriteValue(keyPath, valueName, value, REG_BINARY);
}

Bytes RegistryAccess::ReadBinary(const Text& keyPath, const Text& valueName) const {
  return ReadValue(keyPath, valueName);
}

bool RegistryAccess::WriteString(const Text& keyPath, const Text& valueName, const Text& value) const {
  return WriteValue(keyPath, valueName, WithNul(value), REG_SZ);
}

Text RegistryAccess::ReadString(const Text& keyPath, const Text& valueName) const {
  return BytesToText(ReadValue(keyPath, valueName));
}

bool RegistryAccess::WriteMultiString(const Text& keyPath, const Text& valueName, const Text& value) const {
  // Byte by byte: the stored list is bytes, and a CR LF after a stray lead byte still counts.
  Bytes bytes;
  bytes.reserve(value.size() + 2);
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A CR LF pair becomes one NUL separator while a lone CR or LF is kept, so "a\r\nb" is stored
    // as 61 00 62 00 00.
    if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
      bytes.push_back(0);
      ++i;
    } else {
      bytes.push_back(static_cast<unsigned char>(value[i]));
    }
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return WriteValue(keyPath, valueName, bytes, REG_MULTI_SZ);
}

// Every NUL, the closing ones included, becomes CR LF: 61 00 62 00 00 reads back as
// "a\r\nb\r\n\r\n".
Text RegistryAccess::ReadMultiString(const Text& keyPath, const Text& valueName) const {
  Bytes bytes = ReadValue(keyPath, valueName);
  Text text;
  text.reserve(bytes.size() + 8);
  for (unsigned char byte : bytes) {
    if (byte == 0) text += "\r\n";
    else text += static_cast<char>(byte);
  }
  return text;
}

bool RegistryAccess::WriteExpandString(const Text& keyPath, const Text& valueName, const Text& value) const {
  return WriteValue(keyPath, valueName, WithNul(value), REG_EXPAND_SZ);
}

Text RegistryAccess::ReadExpandString(const Text& keyPath, const Text& valueName) const {
  return BytesToText(ReadValue(keyPath, valueName));
}

// Sub-keys go first, recursively, because RegDeleteKeyA does not remove a key that still has
// sub-keys; for "HKEY_CURRENT_USER\Software\X" the parent "HKEY_CURRENT_USER\Software\" is opened
// and "X" deleted from it.
bool RegistryAccess::DeleteKeyTree(const Text& keyPath) const {
  int p = TextFindReverse(keyPath, "\\");
  if (p == static_cast<int>(keyPath.size())) return false;  // ends with "\": nothing is touched
  Text parentPath = TextLeft(keyPath, p);                   // with its final "\"
  Text ownName = TextRight(keyPath, static_cast<int>(keyPath.size()) - p);
  UniqueRegKey parent(OpenKey(parentPath, false));  // stays open while the sub keys go
  if (!parent) return false;
  TextList subKeys;
  // The list is 1-based; when the key does not open the count is -1 and nothing is recursed into.
  int count = EnumSubKeys(keyPath, subKeys);
  for (int k = 1; k <= count; ++k) DeleteKeyTree(keyPath + "\\" + subKeys.At(k));
  return ::RegDeleteKeyA(parent.Get(), ownName.c_str()) == ERROR_SUCCESS;
}

bool RegistryAccess::DeleteValue(const Text& keyPath, const Text& valueName) const {
  UniqueRegKey key(OpenKey(keyPath, false));
  if (!key) return false;
  return ::RegDeleteValueA(key.Get(), valueName.c_str()) == ERROR_SUCCESS;
}

// RegistryAccess: reads and writes the registry through keys named by full paths that begin
// with a root name, such as "HKEY_CURRENT_USER\SOFTWARE\Microsoft". The object holds nothing
// but its table of virtual operations; every call opens and closes its own keys, so any thread
// may use it without a lock, and any two objects behave alike.
//
// Key path: root name, one "\", sub-key path (which may be empty: "HKEY_CURRENT_USER\" is the
// root itself). The first "\" is found character by character, so the trail byte of a GBK
// character is never taken for a separator. Root names are compared byte for byte, except
// HKEY_CURRENT_CONFIG, which is matched without regard to letter case; short forms such as HKCU
// name no root.
//
// The virtual operations are declared in their fixed slot order; new ones go at the end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "runtime/text.h"

class RegistryAccess {
 public:
  RegistryAccess() = default;
  RegistryAccess(const RegistryAccess&) = default;
  RegistryAccess& operator=(const RegistryAccess&) = default;

  // 0: does nothing.
  virtual ~RegistryAccess();
  // 1: a new object with the same operations.
  virtual std::unique_ptr<RegistryAccess> Copy() const;
  // 2: the key's handle, which the caller closes with RegCloseKey; 0 when the root name is
  // unknown or the key does not open. With create (default false) missing keys along the path
  // are made.
  virtual HKEY OpenKey(const Text& keyPath, std::optional<bool> create = std::nullopt) const;
  // 3: the names of the key's sub keys, dispatching pending window messages after each one.
  // The list is emptied first; -1 when the key does not open.
  virtual int EnumSubKeys(const Text& keyPath, TextList& names) const;
  // 4: the key's values: names, data (each the value's data followed by one zero byte) and type
  // codes, in step. The lists are emptied first; -1 when the key does not open, 0 when its
  // information cannot be read. A value whose name has 256 characters or more is skipped.
  virtual int EnumValues(const Text& keyPath, TextList& names, BytesList& data, IntList& types) const;
  // 5: "REG_SZ - 字符串值，值为：1" and the like; empty for a missing value, a name in other letter
  // case, or a type without description.
  virtual Text DescribeValueType(const Text& keyPath, const Text& valueName) const;
  // 6: without a value name, whether the key opens; with one, whether the value can be read.
  // A value with more data than the 256-byte probe holds counts as present.
  virtual bool ValueExists(const Text& keyPath, std::optional<Text> valueName = std::nullopt) const;
  // 7: whether the key was flushed.
  virtual bool FlushKey(const Text& keyPath) const;
  // 8: creates the key (and missing keys above it) and sets the value to exactly these bytes;
  // the type defaults to REG_NONE.
  virtual bool WriteValue(const Text& keyPath, const Text& valueName, const Bytes& data,
                          std::optional<std::uint32_t> type = std::nullopt) const;
  // 9: the value's data; empty for a missing value, a value without data or a failed read.
  // `type`, when given, receives the stored type whenever a query reports it.
  virtual Bytes ReadValue(const Text& keyPath, const Text& valueName, std::uint32_t* type = nullptr) const;
  // 10: writes under a root given by number (1 HKEY_CLASSES_ROOT, 2 HKEY_CURRENT_CONFIG,
  // 3 HKEY_CURRENT_USER, 4 HKEY_LOCAL_MACHINE, 5 HKEY_USERS), creating the key when missing; the
  // type defaults to REG_SZ and the data gets no terminator. Another root number is a fatal
  // run-time error.
  virtual bool WriteValueUnderRoot(int rootNumber, const Text& subKeyPath, const Text& valueName,
                                   const Bytes& data, std::optional<std::uint32_t> type = std::nullopt) const;
  // 11, 12: REG_DWORD, 4 bytes least significant first. Reading takes up to the first 4 bytes of
  // whatever the value holds, missing high bytes counting as 0.
  virtual bool WriteDword(const Text& keyPath, const Text& valueName, std::int32_t value) const;
  virtual std::int32_t ReadDword(const Text& keyPath, const Text& valueName) const;
  // 13, 14: REG_BINARY, the bytes unchanged.
  virtual bool WriteBinary(const Text& keyPath, const Text& valueName, const Bytes& value) const;
  virtual Bytes ReadBinary(const Text& keyPath, const Text& valueName) const;
  // 15, 16: REG_SZ, the text and one NUL. Reading gives the bytes up to the first NUL.
  virtual bool WriteString(const Text& keyPath, const Text& valueName, const Text& value) const;
  virtual Text ReadString(const Text& keyPath, const Text& valueName) const;
  // 17, 18: REG_MULTI_SZ. Writing turns every CR LF into NUL and appends two NULs; reading
  // turns every NUL, terminators included, into CR LF ("a", "b" read back as "a\r\nb\r\n\r\n").
  virtual bool WriteMultiString(const Text& keyPath, const Text& valueName, const Text& value) const;
  virtual Text ReadMultiString(const Text& keyPath, const Text& valueName) const;
  // 19, 20: REG_EXPAND_SZ, as the strings; nothing is expanded.
  virtual bool WriteExpandString(const Text& keyPath, const Text& valueName, const Text& value) const;
  virtual Text ReadExpandString(const Text& keyPath, const Text& valueName) const;
  // 21: deletes the key and everything below it, depth first; true when the key itself went.
  // A path ending with "\" deletes nothing.
  virtual bool DeleteKeyTree(const Text& keyPath) const;
  // 22: whether the value was deleted.
  virtual bool DeleteValue(const Text& keyPath, const Text& valueName) const;
};

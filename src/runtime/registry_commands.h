// The run time's registry commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <variant>

#include "runtime/text.h"

// Roots by number: 1 HKEY_CLASSES_ROOT, 2 HKEY_CURRENT_CONFIG, 3 HKEY_CURRENT_USER,
// 4 HKEY_LOCAL_MACHINE, 5 HKEY_USERS.
enum RtRegistryRoot : int {
  kRtRootClassesRoot = 1, kRtRootCurrentConfig = 2, kRtRootCurrentUser = 3,
  kRtRootLocalMachine = 4, kRtRootUsers = 5,
};

// The root key of a root number, or null for a number outside 1..5.
HKEY RtRegistryRootKey(int root);

// A text is stored as REG_SZ with its terminating NUL, a number as REG_DWORD, bytes as REG_BINARY.
using RtRegistryValue = std::variant<Text, std::int32_t, Bytes>;

// The text after the path's last "\" names the value, the text before it the key, which is
// opened for writing or created with its missing parents. 1 on success.
int RtWriteRegistryItem(int root, const Text& path, const RtRegistryValue& value);
// Deletes the value named by the path's last part from the key named by the rest; when that
// fails, deletes the key named by the whole path. 1 on success.
int RtDeleteRegistryItem(int root, const Text& path);

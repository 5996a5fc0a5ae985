// Well-known folders.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/text.h"

// The folder kinds. 1 to 11 are numbered as the run time's shell library (ShellSpecialFolder)
// numbers them; the Internet cache is SpecialFolderPath's own.
enum SpecialFolderKind : std::int32_t {
  kDocumentsKind = 1,
  kFavouritesKind = 2,
  kDesktopKind = 3,
  kFontsKind = 4,
  kStartMenuKind = 5,
  kProgramsKind = 6,  // the Start menu's programs
  kStartupKind = 7,
  kAppDataKind = 8,
  kWindowsKind = 9,
  kSystemKind = 10,
  kTemporaryKind = 11,
  kInternetCacheKind = 12,
};

// The folder of a kind; omitted or 0 means the desktop. The path ends in "\"; the empty text
// when the folder cannot be determined (also when its path does not fit MAX_PATH) or the kind is
// none of these. A missing folder is not created.
Text SpecialFolderPath(std::optional<std::int32_t> kind);

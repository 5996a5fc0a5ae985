// Well-known folders and the parts of a path.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/text.h"

// Folder kinds: 1 documents, 2 favourites, 3 desktop, 4 fonts, 5 Start menu, 6 Start menu
// programs, 7 startup, 8 application data, 9 Windows, 10 system, 11 temporary, 12 Internet cache;
// omitted or 0 means 3. The path ends in "\"; the empty text when the folder cannot be determined
// (also when its path does not fit MAX_PATH) or the kind is none of these. A missing folder is
// not created.
Text SpecialFolderPath(std::optional<std::int32_t> kind);

// The last component of `path`, without its last extension unless keepExtension is true.
Text FileTitle(const Text& path, std::optional<bool> keepExtension);

// The extension of the last component, dot included; the empty text when it has none.
Text FileExtension(const Text& path);

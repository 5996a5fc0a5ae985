// Path texts in the ANSI code page: a path's final "\", its folder, its last component's title
// and extension, its full form. A final byte
// 5C that is the trail byte of a GBK character is no "\" to any of them.
#pragma once

#include <optional>

#include "runtime/text.h"

// `path` with a final "\" when it has none (the empty text becomes "\").
Text WithFinalBackslash(Text path);

// `path` without any "\" at its end.
Text WithoutFinalBackslashes(Text path);

// `path` with one final "\" taken off, not a run of them: "C:\\" stays the root "C:\", which
// taking all of them would turn into the drive's current folder.
Text WithoutOneFinalBackslash(Text path);

// The folder of `path` with its final "\": everything up to and with the last "\". The empty
// text when there is no "\".
Text PathFolder(const Text& path);

// The last component of `path`, without its last extension unless keepExtension is true.
Text FileTitle(const Text& path, std::optional<bool> keepExtension);

// The extension of the last component, dot included; the empty text when it has none.
Text FileExtension(const Text& path);

// The full path Windows makes of `path` (a relative one resolved against the current folder,
// "." and ".." removed), converted through UTF-16 with no limit but the system's own; the empty
// text when it cannot.
Text FullPath(const Text& path);

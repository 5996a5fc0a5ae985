// The full path Windows makes of a path, on the UTF-16 side where no length limit but its own
// applies.
#pragma once

#include <string>

// A relative path resolved against the current folder (a drive-relative one against that
// drive's), "." and ".." removed, "/" read as "\", trailing dots and spaces of the last part
// dropped; prefixes such as \\?\ kept. Empty for the empty path or when Windows cannot make one.
std::wstring WideFullPath(const std::wstring& path);

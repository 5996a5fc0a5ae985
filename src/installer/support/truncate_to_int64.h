// A double made a 64-bit integer without overflowing.
#pragma once

#include <cstdint>

// The truncation toward zero of `value`, pinned to the 64-bit range instead of overflowing: a
// value at or beyond either end gives that end.
std::int64_t TruncateToInt64(double value);

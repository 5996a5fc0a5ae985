// The hex digits, upper case, in the order of their values: the one table the digests are
// written with and the update service's replies are read with.
#pragma once

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The update service's reply: a hex body, each byte masked, followed by a 9-character check
// that depends on the key word alone.
#pragma once

#include <cstdint>

#include "runtime/text.h"

// The decoded body of a reply whose last 9 characters equal the check (compared byte for byte,
// letter case significant): the body's bytes unmasked and read as text up to the first zero
// byte. The empty text for a rejected reply. The check is the 9 digits from the configured
// start of the key word's lower-case MD5 text, in upper case; the caller passes the key word.
Text DecodeUpdateReply(const Text& reply, const Text& keyWord);

// One byte per pair of characters, the high digit first, and one for an odd last character.
// Waiting window messages are dispatched after each byte.
Bytes HexToBytes(const Text& hex);

// Digits of "0123456789ABCDEF" in either case, accumulated in double precision; any other
// byte counts as -2 in a digit's place. Exact up to 13 digits; a value beyond the 64-bit range
// is pinned to its nearest end.
std::int64_t HexToNumber(const Text& digits);

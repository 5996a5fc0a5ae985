// Digests of bytes and files as hex text, through the CryptoAPI.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <optional>

#include "runtime/text.h"

// The digest of `data` in upper-case hex, two digits per byte; the empty text when any
// CryptoAPI call fails, when the digest does not fit `digestLength` bytes, or when
// `digestLength` is 0 or less. A larger `digestLength` does no harm: only the digest's own
// bytes are written.
Text HashHex(const Bytes& data, ALG_ID algorithm, std::int32_t digestLength);

// The MD5 of `data` as 32 hex digits, lower-case unless keepUpper is true; with middle16 true
// only digits 9 to 24. The empty text when hashing fails.
Text Md5Hex(const Bytes& data, std::optional<bool> keepUpper = {}, std::optional<bool> middle16 = {});

// Md5Hex of the file's bytes, read in pieces so that memory stays flat whatever its size. A
// missing or unreadable file counts as empty bytes, as RtReadFile reads it.
Text Md5HexOfFile(const Text& path, std::optional<bool> keepUpper = {});

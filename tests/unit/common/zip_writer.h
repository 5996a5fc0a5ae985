// Builds small ZIP archives in memory for tests: local headers, stored or deflated data
// (zlib, raw deflate), the central directory and its end record, byte for byte as the PKWARE
// application note lays them out. Names are written exactly as given, so a test can make
// archives no ordinary tool would (absolute names, "..", backslashes, a wrong CRC).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/text.h"

struct ZipEntrySpec {
  Text name;                // raw bytes of the stored name; a final "/" makes a folder entry
  Bytes data;               // ignored for folder entries
  bool deflate = true;      // method 8, else stored (method 0)
  std::uint16_t flags = 0;  // general-purpose flags, e.g. 0x0800 for UTF-8 names
  std::uint32_t externalAttributes = 0x20;
  std::uint16_t dosDate = (41 << 9) | (3 << 5) | 4;        // 2021-03-04
  std::uint16_t dosTime = (5 << 11) | (6 << 5) | (8 / 2);  // 05:06:08
  bool wrongCrc = false;    // stores a CRC that does not match the data
};

// The archive's bytes. `centralOrder`, when given, lists the entries' indexes (0-based) in the
// order the central directory names them; the data always follows `entries` in order.
Bytes MakeZip(const std::vector<ZipEntrySpec>& entries, const std::vector<std::size_t>& centralOrder = {});

// Deterministic, poorly compressible bytes.
Bytes NoiseBytes(std::size_t count, std::uint32_t seed);

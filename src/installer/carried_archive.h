// The carried archive: the installed tool's 17 files as one ZIP archive inside the program.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/text.h"

// Counted-bytes layout: a 32-bit little-endian 1, a 32-bit little-endian byte count, then the
// archive's bytes. Defined in carried_archive.S, from the archive the build names.
extern "C" const unsigned char CarriedArchive[];

// The archive's bytes, copied out of the program's data (the install writes them to a file
// and lets them go right after).
inline Bytes CarriedArchiveBytes() {
  std::uint32_t count = 0;
  std::memcpy(&count, CarriedArchive + 4, sizeof count);  // x86 is little-endian
  return Bytes(CarriedArchive + 8, CarriedArchive + 8 + count);
}

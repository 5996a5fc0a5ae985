// The carried archive: the installed tool's 17 files as one ZIP archive inside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/text.h"

// Counted-bytes layout: a 32-bit little-endian 1, a 32-bit little-endian byte count, then the
// archive's bytes. Defined in carried_archive.S, from the archive the build names.
extern "C" const unsigned char CarriedArchive[];

// The archive's size, and its bytes where they lie in the program's data (the install writes
// them to a file straight from there, whatever the archive's size).
inline std::size_t CarriedArchiveSize() {
  std::uint32_t count = 0;
  std::memcpy(&count, CarriedArchive + 4, sizeof count);  // x86 is little-endian
  return count;
}
inline const unsigned char* CarriedArchiveData() { return CarriedArchive + 8; }

// The archive's bytes, copied out of the program's data.
inline Bytes CarriedArchiveBytes() {
  return Bytes(CarriedArchiveData(), CarriedArchiveData() + CarriedArchiveSize());
}

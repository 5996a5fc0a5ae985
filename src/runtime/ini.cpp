#include "runtime/ini.h"

#include <windows.h>

#include "runtime/file_replace.h"
#include "runtime/files.h"

// WritePrivateProfileStringA opens the file by its name, so it would write through a link placed
// there. It is given a private copy instead: made beside the file under a name of our own, held
// open so that nobody can delete it or put a link in its place (others may only read and write
// it, as the call itself does), then renamed through that handle over the file's name. The file
// keeps Windows' own handling of its encoding, line ends and odd lines, whatever they are.
int RtWriteIniValue(const Text& file, const Text& section, const Text& key, const Text& value) {
  // A link's target is not read (nor copied into a file that others may read): the link is
  // replaced by a file that holds the one entry.
  Bytes existing;
  if (!ReadFileUnlessLink(file, existing)) return 0;
  ReplacementFile copy(file, NewFilePlace::kBeside, OthersMayDelete::kNo, OthersMayWrite::kYes);
  if (!copy || !copy.Write(existing.data(), existing.size())) return 0;
  const bool written = copy.LendByName([&](const Text& name) {
    return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), name.c_str()) != FALSE;
  });
  if (!written) return 0;
  // A read-only file stays, as the call refuses to write into one.
  return copy.PutInPlace(ReadOnlyFile::kKeep) ? 1 : 0;
}

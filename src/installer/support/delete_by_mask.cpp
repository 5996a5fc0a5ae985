#include "installer/support/delete_by_mask.h"

#include <windows.h>

#include <vector>

#include "base/handles.h"
#include "runtime/com.h"
#include "runtime/file_replace.h"
#include "runtime/path_text.h"

namespace {

bool CreateFileSystemObject(RtComObject& fileSystem) {
  return RtComCreate(fileSystem, "scripting.FileSystemObject") == 1;
}

// The names of the files directly in the folder that the wildcard mask matches, as the
// file system object's own search finds them; folders (and folder links) are no files.
std::vector<Text> MatchingFiles(const Text& fileSpec) {
  std::vector<Text> names;
  WIN32_FIND_DATAA found{};
  if (fileSpec.empty()) return names;
  UniqueFindHandle find(::FindFirstFileA(fileSpec.c_str(), &found));
  if (!find) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (::FindNextFileA(find.Get(), &found));
  return names;
}

}  // namespace

void PrepareMaskDeletion() {
  RtComObject fileSystem;
  CreateFileSystemObject(fileSystem);
}

bool DeleteFilesByMask(const HeldFolder& folder, const Text& mask) {
  RtComObject fileSystem;
  if (!CreateFileSystemObject(fileSystem)) {
    RtComClear(fileSystem);
    return !folder.Lost();
  }
  const Text fileSpec = folder.NameBelow(mask.empty() ? Text("*.*") : mask);
  // The object's DeleteFile deletes by name, and under Wine a deletion by name deletes what a
  // link under the name leads to: an install folder anyone could write into may hold a link
  // named like an old program file that leads to another program's file. So the files it
  // would delete, read-only ones included, are taken away as names instead, each replaced by
  // an empty file of our own that is then deleted through its handle.
  // Each name is joined to the folder's name anew, right after asking where that name leads: a
  // folder swapped for a link meanwhile takes none of the names after it.
  for (const Text& name : MatchingFiles(fileSpec)) {
    if (!folder.DeleteFileBelow(name, ReadOnlyFile::kReplace) && folder.Lost()) break;
  }
  RtComClear(fileSystem);
  return !folder.Lost();
}

#include "installer/support/delete_by_mask.h"

#include "runtime/com.h"
#include "runtime/path_text.h"

namespace {

bool CreateFileSystemObject(RtComObject& fileSystem) {
  return RtComCreate(fileSystem, "scripting.FileSystemObject") == 1;
}

}  // namespace

void PrepareMaskDeletion() {
  RtComObject fileSystem;
  CreateFileSystemObject(fileSystem);
}

void DeleteFilesByMask(Text& folder, const Text& mask) {
  RtComObject fileSystem;
  if (!CreateFileSystemObject(fileSystem)) {
    RtComClear(fileSystem);
    return;
  }
  folder = WithFinalBackslash(folder);
  const Text fileSpec = folder + (mask.empty() ? Text("*.*") : mask);
  // The second argument forces the deletion of read-only files. A file pattern that
  // matches nothing makes the call fail, which is no error here.
  RtComCallMethod(fileSystem, "DeleteFile", {RtComArg::FromText(fileSpec), RtComArg::FromInt(1)});
  RtComClear(fileSystem);
}

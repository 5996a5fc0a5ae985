#include "installer/support/held_folder.h"

#include "base/wide_text.h"
#include "runtime/path_text.h"

namespace {

UniqueFileHandle OpenFolder(const Text& path, DWORD access, DWORD share) {
  if (path.empty()) return UniqueFileHandle();
  return UniqueFileHandle(::CreateFileW(AnsiToWide(WithFinalBackslash(path)).c_str(), access, share, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool IsFolder(HANDLE opened, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileInformationByHandle(opened, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool HeldFolder::Hold(const Text& path) {
  // Listing access without shared deletion: a rename, deletion or replacement now fails.
  folder_ = OpenFolder(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  BY_HANDLE_FILE_INFORMATION info{};
  if (folder_ && !IsFolder(folder_.Get(), info)) folder_.Reset();
  return folder_.Valid();
}

bool HeldFolder::StillLeadsHere(const Text& path) const {
  if (!folder_) return false;
  BY_HANDLE_FILE_INFORMATION held{};
  BY_HANDLE_FILE_INFORMATION fresh{};
  const UniqueFileHandle opened = OpenFolder(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  return opened && ::GetFileInformationByHandle(folder_.Get(), &held) && IsFolder(opened.Get(), fresh) &&
         held.dwVolumeSerialNumber == fresh.dwVolumeSerialNumber && held.nFileIndexHigh == fresh.nFileIndexHigh &&
         held.nFileIndexLow == fresh.nFileIndexLow;
}

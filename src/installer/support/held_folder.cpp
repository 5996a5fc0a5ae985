/*
 * Keeps a folder open with listing access and without shared deletion, and checks by volume serial
 * and file index that its name still leads there. Every method that works below the folder joins
 * names through NameBelow, which first asks StillHeld. Once a check fails, lost_ stays true, so
 * later deletions, moves and holds get an empty name and do nothing. Hold clears the latch;
 * Release closes the handle and leaves lost_ as it was.
 */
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
  name_ = path;
  lost_ = false;
  // Listing access without shared deletion: a rename, deletion or replacement now fails.
  folder_ = OpenFolder(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  BY_HANDLE_FILE_INFORMATION info{};
  // A path that opens a file rather than a folder holds nothing, so Held() and the return value
  // are false.
  if (folder_ && !IsFolder(folder_.Get(), info)) folder_.Reset();
  if (!folder_) name_.clear();
  return folder_.Valid();
}

void HeldFolder::Release() {
  folder_.Reset();
  name_.clear();
}

bool HeldFolder::StillLeadsHere(const Text& path) const {
  if (!folder_) return false;
  BY_HANDLE_FILE_INFORMATION held{};
  BY_HANDLE_FILE_INFORMATION fresh{};
  // The fresh open asks for no access and shares deletion too, so the held handle's refusal to
  // share deletion does not make it fail.
  const UniqueFileHandle opened = OpenFolder(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  // The volume serial with both halves of the file index names one object: a link or a replacement
  // folder under the same name gives a different index.
  return opened && ::GetFileInformationByHandle(folder_.Get(), &held) && IsFolder(opened.Get(), fresh) &&
         held.dwVolumeSerialNumber == fresh.dwVolumeSerialNumber && held.nFileIndexHigh == fresh.nFileIndexHigh &&
         held.nFileIndexLow == fresh.nFileIndexLow;
}

bool HeldFolder::StillHeld() const {
  if (lost_) return false;
  if (StillLeadsHere(name_)) return true;
  // The latch is a mutable atomic, so this const check can set it from any thread.
  lost_ = true;
  return false;
}

Text HeldFolder::NameBelow(const Text& relative) const {
  return StillHeld() ? WithFinalBackslash(name_) + relative : Text();
}

bool HeldFolder::DeleteFileBelow(const Text& relative, ReadOnlyFile readOnly) const {
  const Text name = NameBelow(relative);
  return !name.empty() && DeleteFileAsName(name, readOnly);
}

bool HeldFolder::RemoveFolderBelow(const Text& relative) const {
  const Text name = NameBelow(relative);
  return !name.empty() && RemoveFolderAsName(name);
}

bool HeldFolder::MoveFileBelow(const Text& from, const Text& to) const {
  // One ask for both names: they are joined to the same folder name at the same moment.
  const Text folder = NameBelow(Text());
  return !folder.empty() && MoveFileOver(folder + from, folder + to);
}

FolderLevel HeldFolder::HoldFolderBelow(const Text& relative, UniqueFileHandle& held, bool makeMissing) const {
  held.Reset();
  const Text name = NameBelow(relative);
  if (name.empty()) return FolderLevel::kOther;
  FolderLevel level = HoldFolderLevel(name, held);
  // CreateDirectory fails on any name that is taken, a link included, and makes one level only.
  if (level == FolderLevel::kMissing && makeMissing && ::CreateDirectoryA(name.c_str(), nullptr)) {
    // The folder is held again after it is made, so `held` covers the new folder; when the name
    // was taken meanwhile, the level stays kMissing.
    level = HoldFolderLevel(name, held);
  }
  return level;
}

#include "installer/update_staging.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/handles.h"
#include "installer/support/delete_by_mask.h"
#include "installer/support/md5.h"
#include "installer/tool_names.h"
#include "runtime/file_replace.h"
#include "runtime/files.h"
#include "runtime/folders.h"
#include "runtime/path_text.h"
#include "runtime/zip.h"

namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;
// The largest update that is unpacked at all. A real update is the tool's 17 files, some MiB.
constexpr std::uint64_t kMostUpdateEntries = 10000;
constexpr std::uint64_t kMostUpdateBytes = 4ull << 30;
// What an update leaves free on the install folder's drive: a full drive fails whatever else
// writes there, Windows' own files included.
constexpr std::uint64_t kKeptFreeBytes = 1ull << 20;

struct FolderItem {
  Text name;
  DWORD attributes;
};

// `keepGoing` is asked before each name: a folder of someone else's making may hold any number.
std::vector<FolderItem> ItemsIn(const Text& folder, const std::function<bool()>& keepGoing = [] { return true; }) {
  std::vector<FolderItem> items;
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!find) return items;
  do {
    Text name = found.cFileName;
    if (name != "." && name != "..") items.push_back({name, found.dwFileAttributes});
  } while (keepGoing() && ::FindNextFileA(find.Get(), &found));
  return items;
}

bool IsRealFolder(DWORD attributes) {
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Everything goes as a name: a link in the tree goes as a link (where Windows lets a link
// itself be removed; under Wine a folder link stays), and nothing a link leads to is changed.
// A real folder is held while it is emptied, so that it cannot be swapped for a link meanwhile.
// `keepGoing` is asked before each name; once it says false the removal ends, leaving the rest
// as it is. True when `path` went.
bool RemoveTree(const Text& path, DWORD attributes, const std::function<bool()>& keepGoing) {
  if (!keepGoing()) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DeleteFileAsName(path, ReadOnlyFile::kReplace);
  if (IsRealFolder(attributes)) {
    UniqueFileHandle held;
    if (HoldFolderLevel(path, held) == FolderLevel::kRealFolder) {
      for (const FolderItem& item : ItemsIn(path, keepGoing)) {
        if (!RemoveTree(path + "\\" + item.name, item.attributes, keepGoing) && !keepGoing()) return false;
      }
    }
    held.Reset();
    RtSetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);  // refused for a link
  }
  return RemoveFolderAsName(path);
}

// Moves the staged tree over the installed one. A file that cannot be moved (held open by a
// program, say) is left staged and the others still go; false when any stayed behind. Each
// installed folder is held while files move into it; one that is a link (or a file) is not
// ours to write into, and what the update has for it stays staged.
bool MoveTree(const Text& staged, const Text& target) {
  bool all = true;
  for (const FolderItem& item : ItemsIn(staged)) {
    const Text from = staged + "\\" + item.name;
    const Text to = target + "\\" + item.name;
    if (item.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!IsRealFolder(item.attributes)) continue;
      UniqueFileHandle held;
      FolderLevel level = HoldFolderLevel(to, held);
      if (level == FolderLevel::kMissing && ::CreateDirectoryA(to.c_str(), nullptr)) level = HoldFolderLevel(to, held);
      if (level != FolderLevel::kRealFolder) {
        all = false;
        continue;
      }
      all = MoveTree(from, to) && all;
      continue;
    }
    if (!MoveFileOver(from, to)) all = false;
  }
  return all;
}

// Judged from what the archive's central directory declares, before anything of it is unpacked;
// the extraction then holds each entry to its declared size, and all of them to the total.
bool UpdateWithinBounds(const Text& archivePath, const Text& installDir, std::uint64_t& declaredBytes) {
  ZipDeclaredSize declared;
  if (!ZipDeclaredSizes(archivePath, declared)) return false;
  declaredBytes = declared.unpackedBytes;
  return declared.entries <= kMostUpdateEntries && declared.unpackedBytes <= UpdateRoom(installDir);
}

}  // namespace

std::uint64_t UpdateRoom(const Text& installDir) {
  ULARGE_INTEGER free{};
  if (!::GetDiskFreeSpaceExA(WithFinalBackslash(installDir).c_str(), &free, nullptr, nullptr) ||
      free.QuadPart <= kKeptFreeBytes) {
    return 0;
  }
  return std::min<std::uint64_t>(free.QuadPart - kKeptFreeBytes, kMostUpdateBytes);
}

Text UpdateStagingFolder(const Text& installDir) { return InFolder(installDir, kUpdateStagingFolder); }

bool StageUpdate(RtControlRef zipComponent, const Text& archivePath, const Text& installDir,
                 const Text& expectedDigest, const std::function<bool()>& keepGoing,
                 const std::function<bool()>& installDirHeld) {
  if (installDir.empty() || expectedDigest.empty()) return false;
  const Text staging = UpdateStagingFolder(installDir);
  if (!installDirHeld()) return false;
  RemoveUpdateStaging(installDir, keepGoing);
  std::uint64_t declaredBytes = 0;
  if (!UpdateWithinBounds(archivePath, installDir, declaredBytes)) return false;
  ZipGuard guard;
  guard.mostBytes = declaredBytes;
  guard.keepGoing = keepGoing;
  guard.destinationHeld = installDirHeld;
  guard.exactEntries = true;
  if (ZipExtractAll(zipComponent, archivePath, staging + "\\", guard) != 1) return false;

  const Text stagedPackage = InFolder(staging, kAppPackageFile);
  if (!IsExistingNonFolder(stagedPackage)) return false;
  const Text stagedDigest = Md5HexOfFile(stagedPackage, true);
  return !stagedDigest.empty() && stagedDigest == expectedDigest;
}

void ApplyStagedUpdate(const Text& installDir) {
  if (installDir.empty()) return;
  MoveTree(UpdateStagingFolder(installDir), WithoutFinalBackslashes(installDir));
}

bool StageAndApplyUpdate(RtControlRef zipComponent, const Text& archivePath, const Text& installDir,
                         const Text& expectedDigest, const std::function<bool()>& keepGoing) {
  if (!StageUpdate(zipComponent, archivePath, installDir, expectedDigest, keepGoing)) return false;
  ApplyStagedUpdate(installDir);
  return true;
}

bool RemoveUpdateStaging(const Text& installDir, const std::function<bool()>& keepGoing) {
  if (installDir.empty()) return true;
  const Text staging = UpdateStagingFolder(installDir);
  const DWORD attributes = ::GetFileAttributesA(staging.c_str());
  if (attributes == kNoAttributes || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
  // Once told to stop, the removal stays stopped, whatever a later ask would say.
  bool stopped = false;
  return RemoveTree(staging, attributes, [&] { return !stopped && !(stopped = !keepGoing()); });
}

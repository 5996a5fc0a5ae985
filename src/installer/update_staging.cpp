#include "installer/update_staging.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/handles.h"
#include "installer/support/delete_by_mask.h"
#include "installer/support/held_folder.h"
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
// `name` lies below the install folder, which is asked about before each name. `keepGoing` is
// asked before each name too; once it says false, or the install folder is lost, the removal
// ends, leaving the rest as it is. True when `name` went.
bool RemoveTree(const HeldFolder& installFolder, const Text& name, DWORD attributes,
                const std::function<bool()>& keepGoing) {
  if (!keepGoing()) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return installFolder.DeleteFileBelow(name, ReadOnlyFile::kReplace);
  if (IsRealFolder(attributes)) {
    UniqueFileHandle held;
    if (installFolder.HoldFolderBelow(name, held, false) == FolderLevel::kRealFolder) {
      for (const FolderItem& item : ItemsIn(installFolder.NameBelow(name), keepGoing)) {
        if (!RemoveTree(installFolder, name + "\\" + item.name, item.attributes, keepGoing) && !keepGoing()) {
          return false;
        }
      }
    }
    held.Reset();
    const Text folder = installFolder.NameBelow(name);
    if (!folder.empty()) RtSetFileAttributes(folder, FILE_ATTRIBUTE_NORMAL);  // refused for a link
  }
  return installFolder.RemoveFolderBelow(name);
}

// Moves the staged tree over the installed one, both named below the install folder (`target`
// empty for the install folder itself). A file that cannot be moved (held open by a program,
// say) is left staged and the others still go; false when any stayed behind. Each installed
// folder is held while files move into it; one that is a link (or a file) is not ours to write
// into, and what the update has for it stays staged. Once the install folder is lost, nothing
// more moves.
bool MoveTree(const HeldFolder& installFolder, const Text& staged, const Text& target) {
  bool all = true;
  for (const FolderItem& item : ItemsIn(installFolder.NameBelow(staged))) {
    if (installFolder.Lost()) return false;
    const Text from = staged + "\\" + item.name;
    const Text to = target.empty() ? item.name : target + "\\" + item.name;
    if (item.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!IsRealFolder(item.attributes)) continue;
      UniqueFileHandle held;
      if (installFolder.HoldFolderBelow(to, held, true) != FolderLevel::kRealFolder) {
        all = false;
        continue;
      }
      all = MoveTree(installFolder, from, to) && all;
      continue;
    }
    if (!installFolder.MoveFileBelow(from, to)) all = false;
  }
  return all && !installFolder.Lost();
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

bool StageUpdate(RtControlRef zipComponent, const Text& archivePath, const HeldFolder& installFolder,
                 const Text& expectedDigest, const std::function<bool()>& keepGoing) {
  const Text& installDir = installFolder.Name();
  if (installDir.empty() || expectedDigest.empty()) return false;
  const Text staging = UpdateStagingFolder(installDir);
  if (!installFolder.StillHeld()) return false;
  RemoveUpdateStaging(installFolder, keepGoing);
  std::uint64_t declaredBytes = 0;
  if (!UpdateWithinBounds(archivePath, installDir, declaredBytes)) return false;
  ZipGuard guard;
  guard.mostBytes = declaredBytes;
  guard.keepGoing = keepGoing;
  guard.destinationHeld = [&installFolder] { return installFolder.StillHeld(); };
  guard.exactEntries = true;
  if (ZipExtractAll(zipComponent, archivePath, staging + "\\", guard) != 1) return false;

  const Text stagedPackage = InFolder(staging, kAppPackageFile);
  if (!IsExistingNonFolder(stagedPackage)) return false;
  const Text stagedDigest = Md5HexOfFile(stagedPackage, true);
  return !stagedDigest.empty() && stagedDigest == expectedDigest;
}

bool ApplyStagedUpdate(const HeldFolder& installFolder) {
  if (installFolder.Name().empty()) return false;
  return MoveTree(installFolder, kUpdateStagingFolder, Text());
}

bool StageAndApplyUpdate(RtControlRef zipComponent, const Text& archivePath, const HeldFolder& installFolder,
                         const Text& expectedDigest, const std::function<bool()>& keepGoing) {
  if (!StageUpdate(zipComponent, archivePath, installFolder, expectedDigest, keepGoing)) return false;
  ApplyStagedUpdate(installFolder);
  return true;
}

bool RemoveUpdateStaging(const HeldFolder& installFolder, const std::function<bool()>& keepGoing) {
  if (installFolder.Name().empty()) return true;
  const Text staging = installFolder.NameBelow(kUpdateStagingFolder);
  if (staging.empty()) return false;
  const DWORD attributes = ::GetFileAttributesA(staging.c_str());
  if (attributes == kNoAttributes || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
  // Once told to stop, or once the install folder's name led elsewhere, the removal stays
  // stopped, whatever a later ask would say.
  bool stopped = false;
  return RemoveTree(installFolder, kUpdateStagingFolder, attributes,
                    [&] { return !stopped && !(stopped = !keepGoing() || installFolder.Lost()); });
}

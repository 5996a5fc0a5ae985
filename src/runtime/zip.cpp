#include "runtime/zip.h"

#include <windows.h>

#include <unzip.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/handles.h"
#include "base/wide_text.h"
#include "runtime/file_replace.h"
#include "runtime/folders.h"
#include "runtime/path_text.h"
#include "runtime/zip_read_buffer.h"

namespace {

constexpr DWORD kPieceSize = 65536;
constexpr uLong kLongestName = 0xFFFF;  // a ZIP name's length is a 16-bit field
constexpr unsigned long kUtf8NamesFlag = 0x0800;

struct UnzipTraits {
  using Handle = unzFile;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { unzClose(h); }
};
using UnzipArchive = UniqueResource<UnzipTraits>;

// Owns the archive's current entry once it has been opened for reading. Closing it reports a
// CRC mismatch, which the extraction deliberately does not look at.
class OpenEntry {
 public:
  explicit OpenEntry(unzFile file) : file_(file), open_(unzOpenCurrentFile(file) == UNZ_OK) {}
  ~OpenEntry() {
    if (open_) unzCloseCurrentFile(file_);
  }
  OpenEntry(const OpenEntry&) = delete;
  OpenEntry& operator=(const OpenEntry&) = delete;
  explicit operator bool() const { return open_; }
  // Closes the entry; false when its data failed its CRC.
  bool CloseWithCrc() {
    open_ = false;
    return unzCloseCurrentFile(file_) == UNZ_OK;
  }

 private:
  unzFile file_;
  bool open_;
};

bool BeginsWithLocalHeader(const Text& archivePath) {
  UniqueFileHandle file(::CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  unsigned char signature[4] = {};
  DWORD read = 0;
  if (!::ReadFile(file.Get(), signature, sizeof signature, &read, nullptr) || read != sizeof signature) {
    return false;
  }
  return signature[0] == 'P' && signature[1] == 'K' && signature[2] == 3 && signature[3] == 4;
}

// The absolute, normalised form of a path as the ANSI file calls that write the entries resolve
// it: the empty text for a path longer than they take, and a lone lead byte at the end dropped
// as they drop it. FullPath (runtime/path_text.h) goes through UTF-16 without these limits: an
// entry name that only it resolves leads where no ANSI call can write, and is passed over.
Text AnsiFullPath(const Text& path) {
  char buffer[MAX_PATH * 2] = {};
  DWORD length = ::GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  if (length == 0 || length >= sizeof buffer) return Text();
  return Text(buffer, length);
}

// A name flagged as UTF-8 is turned into the ANSI code page the rest of the program speaks.
// False when the name holds a character that the code page cannot write.
bool NameInCodePage(const Text& raw, unsigned long flags, Text& name) {
  if ((flags & kUtf8NamesFlag) == 0 || raw.empty()) {
    name = raw;
    return true;
  }
  return Utf8ToAnsi(raw, name) == Utf8ToAnsiResult::kExact;
}

bool IsDeviceName(const Text& part) {
  // Windows opens the device, not a file, for these names whatever the folder or extension.
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  Text base = TextToUpper(part);
  int dot = TextFind(base, ".");
  if (dot != -1) base = TextLeft(base, dot - 1);
  base = TextTrim(base);
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  return base.size() == 4 && (TextLeft(base, 3) == "COM" || TextLeft(base, 3) == "LPT") &&
         base[3] >= '1' && base[3] <= '9';
}

// Rejects every name that could write anywhere but below the destination: absolute names, names
// with a drive or a stream (":"), UNC names (which begin with "\" once "/" is turned), ".."
// parts and device names.
bool IsSafeEntryName(const Text& name) {
  if (name.empty() || TextLeft(name, 1) == "\\" || TextContains(name, ":")) return false;
  const TextList parts = TextSplit(name, "\\");
  for (const Text& part : parts.Items()) {
    if (part == ".." || IsDeviceName(part)) return false;
  }
  return true;
}

// True when `path` lies strictly below the folder whose full path (with a final "\") is given.
bool LiesBelow(const Text& path, const Text& folderWithBackslash) {
  Text full = AnsiFullPath(path);
  if (full.size() <= folderWithBackslash.size()) return false;
  return TextToUpper(TextLeft(full, static_cast<int>(folderWithBackslash.size()))) ==
         TextToUpper(folderWithBackslash);
}

// The entry's DOS date and time (local time) as a file time.
bool EntryTime(unsigned long dosDate, FILETIME& utc) {
  FILETIME local{};
  return ::DosDateTimeToFileTime(HIWORD(dosDate), LOWORD(dosDate), &local) && ::LocalFileTimeToFileTime(&local, &utc);
}

enum class EntryOutcome { kDone, kStop };

bool DestinationHeld(const ZipGuard& guard) { return !guard.destinationHeld || guard.destinationHeld(); }

// The entry's file is written anew and put in place of whatever bears the name: a file of any
// attributes, or a link, which goes without its target being touched. Where nothing bears the
// name, the new file is made at the name itself.
// `writtenInAll` counts the bytes of every entry written so far.
EntryOutcome WriteFileEntry(unzFile archive, const Text& target, const unz_file_info64& info,
                            std::vector<unsigned char>& piece, RtBusyWork& busy, const ZipGuard& guard,
                            std::uint64_t& writtenInAll) {
  OpenEntry entry(archive);
  if (!entry) return EntryOutcome::kStop;
  ReplacementFile file(target, NewFilePlace::kAtNameWhenFree);
  if (!file) return EntryOutcome::kStop;
  std::uint64_t written = 0;
  for (;;) {
    if (guard.keepGoing && !guard.keepGoing()) return EntryOutcome::kStop;
    int read = unzReadCurrentFile(archive, piece.data(), kPieceSize);
    if (read < 0) return EntryOutcome::kStop;
    if (read == 0) break;
    written += static_cast<std::uint64_t>(read);
    if (guard.exactEntries && written > info.uncompressed_size) return EntryOutcome::kStop;
    if (static_cast<std::uint64_t>(read) > guard.mostBytes - writtenInAll) return EntryOutcome::kStop;
    writtenInAll += static_cast<std::uint64_t>(read);
    if (!file.Write(piece.data(), static_cast<std::size_t>(read))) return EntryOutcome::kStop;
    busy.Poll();
  }
  // The reader cuts an entry's data at its declared size: data that goes on past it shows in
  // that what was read fails the CRC.
  if (guard.exactEntries && (written != info.uncompressed_size || !entry.CloseWithCrc())) return EntryOutcome::kStop;
  const unsigned long dosDate = info.dosDate;
  FILETIME time{};
  file.SetTimesAndAttributes(EntryTime(dosDate, time) ? &time : nullptr, FILE_ATTRIBUTE_NORMAL);
  // The name it goes under is looked up now: a destination swapped while the entry was written
  // takes no file. The file made meanwhile goes through its handle, wherever it was made.
  if (!DestinationHeld(guard)) return EntryOutcome::kStop;
  return file.PutInPlace(ReadOnlyFile::kReplace) ? EntryOutcome::kDone : EntryOutcome::kStop;
}

enum class LevelsOutcome { kReady, kPassOver, kStop };

// The folder levels below the destination that the entries are written into, each held open
// (HoldFolderLevel) while entries are written below it: meanwhile nobody can rename it, delete
// it or put a link in its place. A level stays held for the next entry when that entry lies in
// it too, so consecutive entries of one folder open it once.
class HeldLevels {
 public:
  // Holds the entry's folder levels (for a folder entry its own folder too, made where
  // missing). A level that is a link is no folder of ours: what lies below it lies outside the
  // destination, so the entry is passed over like one whose name leads outside. The link is
  // left as it is; removing it would take its target along under Wine.
  LevelsOutcome Hold(const Text& joinPrefix, const Text& name, bool isFolder) {
    const TextList parts = TextSplit(name, "\\");
    const int count = parts.Count() - (isFolder ? 0 : 1);
    std::vector<Text> wanted;
    for (int index = 1; index <= count; ++index) {
      if (!parts.At(index).empty()) wanted.push_back(parts.At(index));
    }
    std::size_t kept = 0;
    while (kept < wanted.size() && kept < levels_.size() && levels_[kept].name == wanted[kept]) ++kept;
    levels_.resize(kept);  // the levels this entry does not lie in are let go

    Text path = WithoutOneFinalBackslash(joinPrefix);
    for (std::size_t index = 0; index < wanted.size(); ++index) {
      path += "\\" + wanted[index];
      if (index < kept) continue;
      UniqueFileHandle level;
      FolderLevel found = HoldFolderLevel(path, level);
      if (found == FolderLevel::kMissing && isFolder) {
        ::CreateDirectoryA(path.c_str(), nullptr);
        found = HoldFolderLevel(path, level);
      }
      if (found == FolderLevel::kLink) return LevelsOutcome::kPassOver;
      if (found != FolderLevel::kRealFolder) return LevelsOutcome::kStop;
      levels_.push_back(Level{wanted[index], std::move(level)});
    }
    return LevelsOutcome::kReady;
  }

 private:
  struct Level {
    Text name;
    UniqueFileHandle held;
  };
  std::vector<Level> levels_;
};

}  // namespace

int ZipExtractAll(RtControlRef component, const Text& archivePath, const Text& destination, const ZipGuard& guard) {
  if (archivePath.empty()) return -1;
  if (!IsExistingNonFolder(archivePath)) return -1;
  if (!DestinationHeld(guard) || !MakeFolderLevels(destination)) return 0;
  if (!BeginsWithLocalHeader(archivePath)) return 0;

  const Text destinationFull = AnsiFullPath(WithoutOneFinalBackslash(destination));
  if (destinationFull.empty()) return 0;
  const Text destinationPrefix = WithFinalBackslash(destinationFull);
  const Text joinPrefix = WithFinalBackslash(destination);

  zlib_filefunc64_def fileFunctions;
  FillBufferedZipReadFunctions(fileFunctions);
  UnzipArchive archive(unzOpen2_64(archivePath.c_str(), &fileFunctions));
  if (!archive) return 0;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive.Get(), &global) != UNZ_OK) return 0;
  const std::uint64_t total = global.number_entry;

  std::vector<unsigned char> piece(kPieceSize);
  std::vector<char> nameBuffer(kLongestName);
  HeldLevels held;
  RtBusyWork busy;
  std::uint64_t done = 0;
  std::uint64_t written = 0;
  int status = unzGoToFirstFile(archive.Get());
  while (status == UNZ_OK) {
    if (guard.keepGoing && !guard.keepGoing()) return 0;
    if (!DestinationHeld(guard)) return 0;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.Get(), &info, nameBuffer.data(), kLongestName, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      return 0;
    }
    const Text rawName(nameBuffer.data(), std::min<uLong>(info.size_filename, kLongestName));
    Text name;
    if (!NameInCodePage(rawName, info.flag, name)) return 0;  // no file of that name can be made
    name = TextReplaceAll(name, "/", "\\");
    const bool isFolder = TextEndsWith(name, "\\");
    const Text target = joinPrefix + name;

    if (IsSafeEntryName(name) && LiesBelow(target, destinationPrefix)) {
      const LevelsOutcome outcome = held.Hold(joinPrefix, name, isFolder);
      if (outcome == LevelsOutcome::kStop) return 0;
      if (outcome == LevelsOutcome::kReady && !isFolder &&
          WriteFileEntry(archive.Get(), target, info, piece, busy, guard, written) == EntryOutcome::kStop) {
        return 0;
      }
    }

    ++done;
    RtRaiseEvent(component, kZipProgressEvent, static_cast<std::int32_t>(total ? done * 100 / total : 100));
    busy.Poll();
    status = unzGoToNextFile(archive.Get());
  }
  return status == UNZ_END_OF_LIST_OF_FILE ? 1 : 0;
}

bool ZipDeclaredSizes(const Text& archivePath, ZipDeclaredSize& declared) {
  declared = ZipDeclaredSize();
  if (archivePath.empty() || !BeginsWithLocalHeader(archivePath)) return false;
  zlib_filefunc64_def fileFunctions;
  FillBufferedZipReadFunctions(fileFunctions);
  UnzipArchive archive(unzOpen2_64(archivePath.c_str(), &fileFunctions));
  if (!archive) return false;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive.Get(), &global) != UNZ_OK) return false;
  declared.entries = global.number_entry;
  int status = unzGoToFirstFile(archive.Get());
  while (status == UNZ_OK) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.Get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // Held at the most 64 bits count: entries that declare sizes summing past it add up to no
    // small total.
    declared.unpackedBytes += std::min<std::uint64_t>(info.uncompressed_size, UINT64_MAX - declared.unpackedBytes);
    status = unzGoToNextFile(archive.Get());
  }
  return status == UNZ_END_OF_LIST_OF_FILE;
}

#include "runtime/file_replace.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/full_path.h"
#include "base/wide_text.h"
#include "runtime/folders.h"
#include "runtime/path_text.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsReadOnlyFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The full path in the form the rename through a handle takes: "\??\C:\..." or "\??\UNC\...".
std::wstring NtPathOf(const Text& path) {
  const std::wstring full = WideFullPath(AnsiToWide(path));
  if (full.empty()) return std::wstring();
  // The device prefixes "\\?\" and "\\.\" lead to the same object names that "\??\" does.
  if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) return L"\\??\\" + full.substr(4);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

bool RenameThroughHandle(HANDLE file, const std::wstring& ntPath) {
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + ntPath.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(ntPath.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, ntPath.data(), info->FileNameLength);
  return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Clears the read-only attribute of what `path` names, through a handle on it, and only when it
// is a read-only file: never a link's target.
bool ClearReadOnly(const Text& path) {
  DWORD attributes = 0;
  UniqueFileHandle existing = OpenUnlessLink(path, FILE_WRITE_ATTRIBUTES, kShareAll, attributes);
  if (!existing || !IsReadOnlyFile(attributes)) return false;
  FILE_BASIC_INFO info{};  // zero times: left as they are
  info.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // zero would change nothing
  return ::SetFileInformationByHandle(existing.Get(), FileBasicInfo, &info, sizeof info) != FALSE;
}

struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
  }
};

bool IdentityOf(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return false;
  identity = FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool SameFile(HANDLE a, HANDLE b) {
  FileIdentity first, second;
  return IdentityOf(a, first) && IdentityOf(b, second) && first == second;
}

// Opened for its attributes only, which no sharing mode refuses.
bool NameLeadsTo(const Text& name, HANDLE file) {
  UniqueFileHandle named(::CreateFileA(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return named && SameFile(named.Get(), file);
}

// Renames the open file over `path`. The rename replaces the name's entry: a file link goes as
// a link. Windows refuses to replace a read-only file (Wine does not); a folder, or a file held
// open by a program, is never replaced.
bool RenameOver(HANDLE file, const Text& path, ReadOnlyFile readOnly) {
  const std::wstring target = NtPathOf(path);
  if (target.empty()) return false;
  if (readOnly == ReadOnlyFile::kKeep && IsReadOnlyFile(::GetFileAttributesA(path.c_str()))) return false;
  if (RenameThroughHandle(file, target)) return true;
  if (readOnly == ReadOnlyFile::kReplace && ::GetLastError() == ERROR_ACCESS_DENIED && ClearReadOnly(path)) {
    return RenameThroughHandle(file, target);
  }
  return false;
}

}  // namespace

UniqueFileHandle OpenUnlessLink(const Text& path, DWORD access, DWORD share, DWORD& attributes) {
  attributes = INVALID_FILE_ATTRIBUTES;
  if (path.empty()) return UniqueFileHandle();
  UniqueFileHandle file(::CreateFileA(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return file;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(file.Get(), FileAttributeTagInfo, &tag, sizeof tag)) return UniqueFileHandle();
  // Windows opens the link itself and shows it through the handle; Wine opens a link's target
  // and shows a link to a folder by its name only.
  if (IsLink(tag.FileAttributes) || IsLink(::GetFileAttributesA(path.c_str()))) return UniqueFileHandle();
  attributes = tag.FileAttributes;
  return file;
}

ReplacementFile::ReplacementFile(const Text& path, NewFilePlace place, OthersMayDelete othersMayDelete,
                                 OthersMayWrite othersMayWrite)
    : path_(path) {
  const DWORD share = (othersMayDelete == OthersMayDelete::kYes ? FILE_SHARE_DELETE : 0) |
                      (othersMayWrite == OthersMayWrite::kYes ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0);
  // A handle that may delete keeps out every opener that does not share deletion, which the
  // calls that open a file by its name do not.
  mayRename_ = othersMayWrite == OthersMayWrite::kNo;
  const DWORD access = GENERIC_WRITE | (mayRename_ ? DELETE : 0);
  if (place == NewFilePlace::kAtNameWhenFree) {
    file_.Reset(::CreateFileA(path.c_str(), access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    atName_ = file_.Valid();
    if (atName_) {
      newName_ = path;
      return;
    }
  }
  static std::atomic<unsigned> counter{0};
  const Text stem = PathFolder(path) + "~setup-" + IntToText(::GetCurrentProcessId()) + "-";
  // A name that is taken (by a file, or by a link, dangling or not) is passed over.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const Text name = stem + IntToText(++counter) + ".tmp";
    file_.Reset(::CreateFileA(name.c_str(), access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) {
      newName_ = name;
      return;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
  }
}

ReplacementFile::~ReplacementFile() {
  if (!placed_) Discard();
}

bool ReplacementFile::Discard() {
  // A file lent by name is held without the right to delete it; that right is taken anew first.
  if (!file_ || !HoldForRename()) return false;
  // Wine deletes the name the file was made or last renamed under, not the file the handle is
  // on: with a folder above it renamed away and a link put in its place, that name leads to
  // another file. The file goes only while its name still leads to it, and stays otherwise.
  if (!NameLeadsTo(placed_ ? path_ : newName_, file_.Get())) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool deleted =
      ::SetFileInformationByHandle(file_.Get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
  if (deleted) file_.Reset();
  return deleted;
}

bool ReplacementFile::Write(const void* data, std::size_t size) {
  if (!file_) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file_.Get(), bytes + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

bool ReplacementFile::SetTimesAndAttributes(const FILETIME* time, DWORD attributes) {
  if (!file_) return false;
  FILE_BASIC_INFO info{};  // a zero time is left as it is
  if (time) {
    info.CreationTime.LowPart = time->dwLowDateTime;
    info.CreationTime.HighPart = static_cast<LONG>(time->dwHighDateTime);
    info.LastAccessTime = info.CreationTime;
    info.LastWriteTime = info.CreationTime;
  }
  info.FileAttributes = attributes;
  return ::SetFileInformationByHandle(file_.Get(), FileBasicInfo, &info, sizeof info) != FALSE;
}

bool ReplacementFile::PutInPlace(ReadOnlyFile readOnly) {
  if (file_ && !placed_) placed_ = atName_ || (HoldForRename() && RenameOver(file_.Get(), path_, readOnly));
  return placed_;
}

bool ReplacementFile::LendByName(const std::function<bool(const Text& name)>& call) {
  if (!file_ || mayRename_ || placed_) return false;
  // Held for reading while the call works, sharing reading and writing but never deletion: as
  // long as it is open, the name leads to this file. It is opened while the writing handle,
  // which shares no deletion either, still holds the name.
  UniqueFileHandle held(::CreateFileA(newName_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!held || !SameFile(held.Get(), file_.Get())) return false;
  file_ = std::move(held);
  return call(newName_) && HoldForRename();
}

bool ReplacementFile::HoldForRename() {
  if (!file_) return false;
  if (mayRename_) return true;
  FileIdentity identity;
  if (!IdentityOf(file_.Get(), identity)) return false;
  // Our own handle shares no deletion, so it goes first; the name is then looked up once more,
  // and a file put there meanwhile is not ours to move or delete.
  file_.Reset();
  DWORD attributes = 0;
  UniqueFileHandle again = OpenUnlessLink(newName_, GENERIC_WRITE | DELETE, 0, attributes);
  FileIdentity found;
  if (!again || !IdentityOf(again.Get(), found) || !(found == identity)) return false;
  file_ = std::move(again);
  mayRename_ = true;
  return true;
}

bool MoveFileOver(const Text& from, const Text& to) {
  DWORD attributes = 0;
  UniqueFileHandle file = OpenUnlessLink(from, DELETE, 0, attributes);
  if (!file || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return RenameOver(file.Get(), to, ReadOnlyFile::kReplace);
}

bool DeleteFileAsName(const Text& path, ReadOnlyFile readOnly) {
  return IsExistingNonFolder(path) && FreeFileName(path, readOnly);
}

bool FreeFileName(const Text& path, ReadOnlyFile readOnly) {
  // The stand-in is renamed over the name whatever bears it; a name that leads nowhere is no
  // exception, so a dangling link goes too.
  ReplacementFile standIn(path);
  return standIn.PutInPlace(readOnly) && standIn.Discard();
}

bool RemoveFolderAsName(const Text& path) {
  if (path.empty()) return false;
  UniqueFileHandle folder(::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(folder.Get(), FileAttributeTagInfo, &tag, sizeof tag)) return false;
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  // The name shows a link that the handle does not: the handle is on the link's target.
  if (!IsLink(tag.FileAttributes) && IsLink(::GetFileAttributesA(path.c_str()))) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  return ::SetFileInformationByHandle(folder.Get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

FolderLevel HoldFolderLevel(const Text& path, UniqueFileHandle& held) {
  held.Reset();
  const DWORD byName = ::GetFileAttributesA(path.c_str());
  if (byName == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderLevel::kMissing : FolderLevel::kOther;
  }
  if (IsLink(byName)) return FolderLevel::kLink;
  if ((byName & FILE_ATTRIBUTE_DIRECTORY) == 0) return FolderLevel::kOther;
  // Listing access without shared deletion: a rename or deletion of the folder now fails.
  DWORD attributes = 0;
  UniqueFileHandle folder = OpenUnlessLink(path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, attributes);
  if (!folder) return IsLink(::GetFileAttributesA(path.c_str())) ? FolderLevel::kLink : FolderLevel::kOther;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FolderLevel::kOther;
  held = std::move(folder);
  return FolderLevel::kRealFolder;
}

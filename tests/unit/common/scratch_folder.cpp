/*
 * Creates a per-test folder in the temporary folder and removes it recursively on destruction,
 * together with helpers that check, list and write files directly through the Windows API.
 */
#include "common/scratch_folder.h"

#include <algorithm>
#include <atomic>

#include "base/handles.h"
#include "runtime/files.h"

ScratchFolder::ScratchFolder(const Text& tag) {
  // The process id and the shared counter make each folder distinct, even for the same tag:
  // tag-1234-1, then tag-1234-2.
  static std::atomic<unsigned> counter{0};
  char temp[MAX_PATH] = {};
  DWORD length = ::GetTempPathA(MAX_PATH, temp);
  Text base(temp, length);
  // GetTempPathA returns a path ending in a backslash; it is dropped so that Path() has no final
  // "\".
  if (!base.empty() && base.back() == '\\') base.pop_back();
  path_ = base + "\\" + tag + "-" + IntToText(::GetCurrentProcessId()) + "-" + IntToText(++counter);
  // Clears out a folder left over from an earlier process that had the same id.
  RemoveTree(path_);
  ::CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void RemoveTree(const Text& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Resetting the attributes to normal lets read-only files be deleted.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(path.c_str());
    return;
  }
  // A reparse point is removed as it stands and its contents are never entered, so nothing it
  // leads to is deleted.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    for (const Text& name : FolderNames(path)) RemoveTree(path + "\\" + name);
  }
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::RemoveDirectoryA(path.c_str());
}

bool FileExistsAt(const Text& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExistsAt(const Text& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<Text> FolderNames(const Text& folder) {
  std::vector<Text> names;
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!find) return names;
  do {
    Text name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(find.Get(), &found));
  // Sorting gives tests a fixed order to compare against, whatever order the search returned.
  std::sort(names.begin(), names.end());
  return names;
}

// Only a result of exactly 1 counts as success.
bool WriteWholeFile(const Text& path, const Bytes& bytes) { return RtWriteFile(path, bytes) == 1; }

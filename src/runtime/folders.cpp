/*
 * Tells folders from other names by their attributes, and makes a folder path one level at a time
 * from the outermost, creating only the missing levels.
 */
#include "runtime/folders.h"

#include <windows.h>

#include "base/shell_library.h"
#include "runtime/path_text.h"

bool IsExistingDirectory(const Text& path) {
  return shell::PathIsDirectoryA(path.c_str()) == FILE_ATTRIBUTE_DIRECTORY;
}

bool IsExistingNonFolder(const Text& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool MakeFolderLevels(const Text& folder) {
  const Text path = WithoutOneFinalBackslash(TextReplaceAll(folder, "/", "\\"));
  if (path.empty()) return false;
  int position = TextFind(path, "\\", 2);
  while (position != -1) {
    const Text level = TextLeft(path, position - 1);
    // For "C:\a\b" the levels tried are "C:", passed over as a drive, then "C:\a"; the whole path
    // follows below.
    if (!TextEndsWith(level, "\\") && TextRight(level, 1) != ":" && !IsExistingDirectory(level)) {
      ::CreateDirectoryA(level.c_str(), nullptr);
    }
    position = TextFind(path, "\\", position + 1);
  }
  if (!IsExistingDirectory(path)) ::CreateDirectoryA(path.c_str(), nullptr);
  // CreateDirectoryA's answers are ignored: only this final look decides.
  return IsExistingDirectory(path);
}

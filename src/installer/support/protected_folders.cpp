#include "installer/support/protected_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "runtime/wide_text.h"

namespace {

Text FoldBackslashRuns(const Text& path) {
  // A network path keeps its leading pair; everything after it is folded.
  const bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  Text rest = network ? path.substr(2) : path;
  for (;;) {
    Text folded = TextReplaceAll(rest, "\\\\", "\\");
    if (folded == rest) break;
    rest = folded;
  }
  return network ? Text("\\\\") + rest : rest;
}

Text StripFinalBackslashes(Text path) {
  while (TextEndsWith(path, "\\")) path.pop_back();
  return path;
}

Text FullPath(const Text& path) {
  std::vector<char> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD n = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return Text();
    if (n < buffer.size()) return Text(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return Text();
}

Text LongPath(const Text& path) {
  std::vector<char> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD n = ::GetLongPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return path;  // the folder does not exist (yet): its name is taken as written
    if (n < buffer.size()) return Text(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return path;
}

// True when the normalised path is nothing but a root: "c:" or "\\server\share".
bool IsRoot(const Text& normalized) {
  std::vector<char> buffer(normalized.begin(), normalized.end());
  buffer.push_back('\\');
  buffer.push_back('\0');
  if (!::PathStripToRootA(buffer.data())) return false;
  return StripFinalBackslashes(Text(buffer.data())) == normalized;
}

void AddFolder(std::vector<Text>& folders, const Text& path) {
  Text normalized = NormalizeFolderPath(path);
  if (!normalized.empty()) folders.push_back(normalized);
}

void AddShellFolder(std::vector<Text>& folders, int csidl) {
  char buffer[MAX_PATH] = {};
  if (SUCCEEDED(::SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    AddFolder(folders, Text(buffer));
  }
}

void AddKnownFolder(std::vector<Text>& folders, REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &wide))) {
    AddFolder(folders, WideToAnsi(wide));
  }
  ::CoTaskMemFree(wide);
}

void AddEnvironmentFolder(std::vector<Text>& folders, const char* name) {
  char buffer[MAX_PATH] = {};
  DWORD n = ::GetEnvironmentVariableA(name, buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) AddFolder(folders, Text(buffer));
}

std::vector<Text> CollectProtectedFolders() {
  std::vector<Text> folders;
  static const int kShellFolders[] = {
      CSIDL_WINDOWS,         CSIDL_SYSTEM,           CSIDL_SYSTEMX86,
      CSIDL_PROGRAM_FILES,   CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
      CSIDL_PROGRAM_FILES_COMMONX86,
      CSIDL_PROFILE,         CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
      CSIDL_PERSONAL,        CSIDL_COMMON_DOCUMENTS, CSIDL_APPDATA,
      CSIDL_LOCAL_APPDATA,   CSIDL_COMMON_APPDATA,   CSIDL_STARTMENU,
      CSIDL_COMMON_STARTMENU, CSIDL_PROGRAMS,        CSIDL_COMMON_PROGRAMS,
      CSIDL_STARTUP,         CSIDL_COMMON_STARTUP,   CSIDL_FAVORITES,
      CSIDL_FONTS,
  };
  for (int csidl : kShellFolders) AddShellFolder(folders, csidl);
  AddKnownFolder(folders, FOLDERID_Downloads);
  AddKnownFolder(folders, FOLDERID_UserProfiles);
  AddKnownFolder(folders, FOLDERID_Public);

  char buffer[MAX_PATH] = {};
  UINT n = ::GetWindowsDirectoryA(buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) {
    AddFolder(folders, Text(buffer));
    // Seen from a 32-bit program on 64-bit Windows, this alias is the real system folder.
    AddFolder(folders, Text(buffer) + "\\Sysnative");
  }
  n = ::GetSystemDirectoryA(buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) AddFolder(folders, Text(buffer));
  n = ::GetSystemWow64DirectoryA(buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) AddFolder(folders, Text(buffer));
  // The 64-bit Program Files folders, which the shell does not name to a 32-bit program.
  AddEnvironmentFolder(folders, "ProgramW6432");
  AddEnvironmentFolder(folders, "CommonProgramW6432");
  AddEnvironmentFolder(folders, "ProgramFiles");
  AddEnvironmentFolder(folders, "ProgramFiles(x86)");
  AddEnvironmentFolder(folders, "ProgramData");
  AddEnvironmentFolder(folders, "USERPROFILE");
  AddEnvironmentFolder(folders, "PUBLIC");
  return folders;
}

}  // namespace

Text NormalizeFolderPath(const Text& path) {
  if (path.empty()) return Text();
  Text full = FullPath(FoldBackslashRuns(path));
  if (full.empty()) return Text();
  full = LongPath(full);
  return TextToLower(StripFinalBackslashes(FoldBackslashRuns(full)));
}

bool IsProtectedFolder(const Text& path) {
  if (path.empty()) return false;
  const Text normalized = NormalizeFolderPath(path);
  if (normalized.empty()) return true;
  if (IsRoot(normalized)) return true;
  // The folders are looked up once; they do not move while the setup runs.
  static const std::vector<Text> protectedFolders = CollectProtectedFolders();
  for (const Text& folder : protectedFolders) {
    if (folder == normalized) return true;
  }
  return false;
}

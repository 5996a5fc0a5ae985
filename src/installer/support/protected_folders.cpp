#include "installer/support/protected_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/call_text.h"
#include "base/wide_text.h"
#include "installer/support/final_folder_path.h"
#include "runtime/path_text.h"

namespace {

// A well-known folder in its comparison form and, when it opens, in the form of where it
// really is (a folder moved elsewhere behind a link is still that folder).
void AddFolder(std::vector<Text>& folders, const std::wstring& path) {
  if (path.empty()) return;
  const Text form = NormalizeFolderPath(WideToAnsi(path.c_str()));
  if (!form.empty()) folders.push_back(form);
  const FinalFolderPath found = LookUpFinalFolderPath(path);
  if (found.lookup != FolderLookup::kFound) return;
  const Text finalForm = NormalizeFolderPath(WideToAnsi(found.path.c_str()));
  if (!finalForm.empty() && finalForm != form) folders.push_back(finalForm);
}

void AddShellFolder(std::vector<Text>& folders, int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    AddFolder(folders, buffer);
  }
}

void AddKnownFolder(std::vector<Text>& folders, REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &wide))) AddFolder(folders, wide);
  ::CoTaskMemFree(wide);
}

void AddEnvironmentFolder(std::vector<Text>& folders, const wchar_t* name) {
  AddFolder(folders, WideCallText([name](wchar_t* buffer, DWORD size) {
    return ::GetEnvironmentVariableW(name, buffer, size);
  }));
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

  const std::wstring windows = WideCallText([](wchar_t* buffer, DWORD size) {
    return static_cast<DWORD>(::GetWindowsDirectoryW(buffer, size));
  });
  AddFolder(folders, windows);
  // Seen from a 32-bit program on 64-bit Windows, this alias is the real system folder.
  if (!windows.empty()) AddFolder(folders, windows + L"\\Sysnative");
  AddFolder(folders, WideCallText([](wchar_t* buffer, DWORD size) {
    return static_cast<DWORD>(::GetSystemWindowsDirectoryW(buffer, size));
  }));
  AddFolder(folders, WideCallText([](wchar_t* buffer, DWORD size) {
    return static_cast<DWORD>(::GetSystemDirectoryW(buffer, size));
  }));
  AddFolder(folders, WideCallText([](wchar_t* buffer, DWORD size) {
    return static_cast<DWORD>(::GetSystemWow64DirectoryW(buffer, size));
  }));
  // The 64-bit Program Files folders, which the shell does not name to a 32-bit program.
  AddEnvironmentFolder(folders, L"ProgramW6432");
  AddEnvironmentFolder(folders, L"CommonProgramW6432");
  AddEnvironmentFolder(folders, L"ProgramFiles");
  AddEnvironmentFolder(folders, L"ProgramFiles(x86)");
  AddEnvironmentFolder(folders, L"ProgramData");
  AddEnvironmentFolder(folders, L"USERPROFILE");
  AddEnvironmentFolder(folders, L"PUBLIC");
  return folders;
}

// The folders are looked up once; they do not move while the setup runs.
const std::vector<Text>& ProtectedFolders() {
  static const std::vector<Text> folders = CollectProtectedFolders();
  return folders;
}

// A comparison form that the install must not clean. The empty form is a path that could
// not be resolved.
bool IsProtectedForm(const Text& form) {
  if (form.empty() || IsRootFolderForm(form)) return true;
  const std::vector<Text>& folders = ProtectedFolders();
  return std::find(folders.begin(), folders.end(), form) != folders.end();
}

// Where Windows gets when it opens `path`: nothing there (false: the text alone decides), a
// folder that is protected or not, or something whose final path cannot be told (true).
bool OpensProtectedFolder(const Text& path, bool& nothingThere) {
  const FinalFolderPath found = LookUpFinalFolderPath(AnsiToWide(path));
  nothingThere = found.lookup == FolderLookup::kNothingThere;
  if (nothingThere) return false;
  if (found.lookup != FolderLookup::kFound) return true;
  return IsProtectedForm(NormalizeFolderPath(WideToAnsi(found.path.c_str())));
}

}  // namespace

bool IsProtectedFolder(const Text& path) {
  if (path.empty()) return false;
  const Text form = NormalizeFolderPath(path);
  if (IsProtectedForm(form)) return true;
  // The folder the install cleans is the one its joined paths open: the text with "\" after it.
  const Text asUsed = WithFinalBackslash(path);
  bool nothingThere = false;
  if (OpensProtectedFolder(asUsed, nothingThere)) return true;
  // Windows finds nothing under that spelling; the folder that its comparison form names may
  // still be a link.
  return nothingThere && OpensProtectedFolder(form, nothingThere);
}

void LookUpProtectedFolders() { ProtectedFolders(); }

#include "installer/support/protected_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/call_text.h"
#include "base/handles.h"
#include "base/shell_library.h"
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
  if (shell::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buffer) == S_OK) {
    AddFolder(folders, buffer);
  }
}

std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
  UniqueCoTaskMem<wchar_t> wide;
  if (shell::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, wide.Put()) != S_OK || !wide) return std::wstring();
  return wide.Get();
}

void AddKnownFolder(std::vector<Text>& folders, REFKNOWNFOLDERID id) {
  const std::wstring path = KnownFolderPath(id);
  if (!path.empty()) AddFolder(folders, path);
}

// COM for this thread while the known folders are enumerated, unless it is there already.
class ComForThisThread {
 public:
  ComForThisThread() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComForThisThread() {
    if (initialised_) ::CoUninitialize();
  }
  ComForThisThread(const ComForThisThread&) = delete;
  ComForThisThread& operator=(const ComForThisThread&) = delete;

 private:
  bool initialised_;
};

void AddEnvironmentFolder(std::vector<Text>& folders, const wchar_t* name) {
  AddFolder(folders, WideCallText([name](wchar_t* buffer, DWORD size) {
    return ::GetEnvironmentVariableW(name, buffer, size);
  }));
}

// The folder that holds `path`, without a final "\"; empty for a root or an empty path.
std::wstring ParentOf(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  const std::size_t last = path.rfind(L'\\');
  return last == std::wstring::npos || last < 3 ? std::wstring() : path.substr(0, last);
}

struct ProtectedForms {
  std::vector<Text> folders;  // refused themselves; their sub-folders are ordinary
  std::vector<Text> trees;    // refused with every folder inside them
};

// Every folder the shell names by a CSIDL number, whether or not it names it by an id too.
constexpr int kLastCsidl = 0x3F;

// The look-up, one piece at a time: a piece looks up one folder (or opens the known-folder
// manager), so that the UI thread, which looks them up during a pause, answers between pieces.
// Looked up as a whole, the hundred-odd folders and where each really is keep it away from its
// messages for a third of a second under Wine.
class ProtectedFolderLookUp {
 public:
  // Looks up the next piece; false once every folder has been looked up.
  bool Next() {
    if (csidl_ <= kLastCsidl) {
      AddShellFolder(forms_.folders, csidl_++);
      return true;
    }
    if (!managerAsked_) {
      managerAsked_ = true;
      OpenKnownFolderManager();
      return true;
    }
    if (id_ < idCount_) {
      AddKnownFolder(forms_.folders, ids_.Get()[id_++]);
      if (id_ == idCount_) LetKnownFolderManagerGo();
      return true;
    }
    if (rest_ < kRestPieces) {
      AddOthers(rest_++);
      return rest_ < kRestPieces;
    }
    return false;
  }

  const ProtectedForms& Forms() const { return forms_; }

 private:
  static constexpr int kRestPieces = 4;

  // Every folder the shell knows by an id, the user's and all users' alike (music, pictures,
  // saved games, links, templates, send-to...): the shell and other programs keep their own
  // files there, and a folder added by a later Windows is covered without a change here.
  void OpenKnownFolderManager() {
    com_ = std::make_unique<ComForThisThread>();
    ComPtr<IKnownFolderManager> manager;
    if (FAILED(::CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IKnownFolderManager, manager.PutVoid())) ||
        FAILED(manager->GetFolderIds(ids_.Put(), &idCount_)) || !ids_) {
      idCount_ = 0;
    }
    if (idCount_ == 0) LetKnownFolderManagerGo();
  }

  void LetKnownFolderManagerGo() {
    ids_.Reset();
    idCount_ = 0;
    com_.reset();
  }

  void AddOthers(int piece) {
    std::vector<Text>& folders = forms_.folders;
    switch (piece) {
      case 0:
        // Without the known-folder manager, the ones an install folder is most often typed into.
        for (REFKNOWNFOLDERID id : {FOLDERID_Downloads, FOLDERID_UserProfiles, FOLDERID_Public,
                                    FOLDERID_LocalAppDataLow, FOLDERID_SavedGames, FOLDERID_Links,
                                    FOLDERID_Contacts, FOLDERID_SavedSearches}) {
          AddKnownFolder(folders, id);
        }
        break;
      case 1:
        // The profile's application-data folder, which holds the roaming and the local one.
        AddFolder(folders, ParentOf(KnownFolderPath(FOLDERID_RoamingAppData)));
        AddFolder(folders, ParentOf(KnownFolderPath(FOLDERID_LocalAppData)));
        AddFolder(folders, WideCallText([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); }));
        break;
      case 2: {
        // The Windows folder with everything in it: drivers, the component store, the system's
        // own temporary folder and whatever a later Windows adds there.
        const std::wstring windows = WideCallText([](wchar_t* buffer, DWORD size) {
          return static_cast<DWORD>(::GetWindowsDirectoryW(buffer, size));
        });
        AddFolder(forms_.trees, windows);
        AddFolder(forms_.trees, WideCallText([](wchar_t* buffer, DWORD size) {
          return static_cast<DWORD>(::GetSystemWindowsDirectoryW(buffer, size));
        }));
        // Seen from a 32-bit program on 64-bit Windows, this alias is the real system folder.
        if (!windows.empty()) AddFolder(forms_.trees, windows + L"\\Sysnative");
        for (const auto& folder : {WideCallText([](wchar_t* buffer, DWORD size) {
                                     return static_cast<DWORD>(::GetSystemDirectoryW(buffer, size));
                                   }),
                                   WideCallText([](wchar_t* buffer, DWORD size) {
                                     return static_cast<DWORD>(::GetSystemWow64DirectoryW(buffer, size));
                                   })}) {
          AddFolder(forms_.trees, folder);
        }
        break;
      }
      default:
        // The 64-bit Program Files folders, which the shell does not name to a 32-bit program.
        for (const wchar_t* name : {L"ProgramW6432", L"CommonProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)",
                                    L"ProgramData", L"USERPROFILE", L"PUBLIC"}) {
          AddEnvironmentFolder(folders, name);
        }
        break;
    }
  }

  ProtectedForms forms_;
  int csidl_ = 0;
  bool managerAsked_ = false;
  std::unique_ptr<ComForThisThread> com_;
  UniqueCoTaskMem<KNOWNFOLDERID> ids_;
  UINT idCount_ = 0;
  UINT id_ = 0;
  int rest_ = 0;
};

// The folders are looked up once; they do not move while the setup runs.
ProtectedFolderLookUp& LookUp() {
  static ProtectedFolderLookUp lookUp;
  return lookUp;
}

const ProtectedForms& ProtectedFolders() {
  while (LookUp().Next()) {
  }
  return LookUp().Forms();
}

bool LiesInOrIs(const Text& form, const Text& tree) {
  return form == tree || (form.size() > tree.size() && TextLeft(form, static_cast<int>(tree.size())) == tree &&
                          form[tree.size()] == '\\');
}

// A comparison form that the install must not clean. The empty form is a path that could
// not be resolved.
bool IsProtectedForm(const Text& form) {
  if (form.empty() || IsRootFolderForm(form)) return true;
  const ProtectedForms& forms = ProtectedFolders();
  if (std::find(forms.folders.begin(), forms.folders.end(), form) != forms.folders.end()) return true;
  return std::any_of(forms.trees.begin(), forms.trees.end(), [&form](const Text& tree) { return LiesInOrIs(form, tree); });
}

bool IsProtectedFinalPath(const FinalFolderPath& found) {
  if (found.lookup != FolderLookup::kFound) return true;
  return IsProtectedForm(NormalizeFolderPath(WideToAnsi(found.path.c_str())));
}

// Where Windows gets when it opens `path`: nothing there (false: the text alone decides), a
// folder that is protected or not, or something whose final path cannot be told (true).
bool OpensProtectedFolder(const Text& path, bool& nothingThere) {
  const FinalFolderPath found = LookUpFinalFolderPath(AnsiToWide(path));
  nothingThere = found.lookup == FolderLookup::kNothingThere;
  if (nothingThere) return false;
  return IsProtectedFinalPath(found);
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

bool IsProtectedNewFolder(const Text& path) {
  if (path.empty()) return false;
  Text existing = NormalizeFolderPath(path);
  if (IsProtectedForm(existing)) return true;
  Text missing;  // the folders to be made, each with a "\" before it
  for (;;) {
    const FinalFolderPath found = LookUpFinalFolderPath(AnsiToWide(WithFinalBackslash(existing)));
    if (found.lookup == FolderLookup::kFound) {
      return IsProtectedForm(NormalizeFolderPath(WideToAnsi(found.path.c_str())) + missing);
    }
    if (found.lookup == FolderLookup::kUnknown || IsRootFolderForm(existing)) return IsProtectedFolder(path);
    const int last = TextFindReverse(existing, "\\");
    if (last < 1) return IsProtectedFolder(path);
    missing = TextRight(existing, static_cast<int>(existing.size()) - last + 1) + missing;
    existing = TextLeft(existing, last - 1);
  }
}

bool IsProtectedOpenedFolder(HANDLE folder) { return IsProtectedFinalPath(FinalPathOfOpened(folder)); }

bool LookUpProtectedFoldersPiece() { return LookUp().Next(); }

// Swaps a folder for another under its name, as a program of whoever may write beside it would
// while the setup waits between judging a folder and cleaning it. It waits until the trigger
// file exists, then:
//  - renames FOLDER away (Windows refuses it while the setup holds the folder),
//  - renames FOLDER's parent away and makes the parent anew,
//  - puts a folder link to TARGET under FOLDER's name; where links cannot be made (Wine), a new
//    real folder with canary.exe and canary.dll in it instead, a folder nobody judged, or, with
//    "move", TARGET itself moved under FOLDER's name (its files are the canaries then).
// Prints one line: "rename_folder=0|1 rename_parent=0|1 link=0|1 real_folder=0|1".
// Usage: swap_probe.exe TRIGGER FOLDER TARGET [move]
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WriteCanary(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, "keep", 4, &written, nullptr) && written == 4;
  ::CloseHandle(file);
  return ok;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 4) {
    std::printf("usage: swap_probe TRIGGER FOLDER TARGET [move]\n");
    return 2;
  }
  const std::wstring trigger = argv[1], folder = argv[2], target = argv[3];
  const bool moveTarget = argc > 4 && std::wstring(argv[4]) == L"move";
  ::LocalFree(argv);
  const std::wstring parent = folder.substr(0, folder.find_last_of(L'\\'));

  for (int waited = 0; !Exists(trigger); waited += 10) {
    if (waited > 120000) return 1;
    ::Sleep(10);
  }
  const bool renamedFolder = ::MoveFileW(folder.c_str(), (folder + L"-away").c_str()) != FALSE;
  bool renamedParent = false;
  if (!renamedFolder) {
    renamedParent = ::MoveFileW(parent.c_str(), (parent + L"-away").c_str()) != FALSE;
    if (renamedParent) ::CreateDirectoryW(parent.c_str(), nullptr);
  }
  const bool linked =
      ::CreateSymbolicLinkW(folder.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != FALSE && Exists(folder);
  bool realFolder = false;
  if (!linked && moveTarget) {
    realFolder = ::MoveFileW(target.c_str(), folder.c_str()) != FALSE;
  } else if (!linked && ::CreateDirectoryW(folder.c_str(), nullptr)) {
    realFolder = WriteCanary(folder + L"\\canary.exe") && WriteCanary(folder + L"\\canary.dll");
  }
  std::printf("rename_folder=%d rename_parent=%d link=%d real_folder=%d\n", renamedFolder ? 1 : 0,
              renamedParent ? 1 : 0, linked ? 1 : 0, realFolder ? 1 : 0);
  return 0;
}

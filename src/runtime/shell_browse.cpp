#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "base/handles.h"
#include "base/shell_library.h"
#include "runtime/shell.h"

namespace {

// An item list the shell handed out goes back to the shell's own allocator.
using ShellItemList = UniqueCoTaskMem<ITEMIDLIST>;

// Makes the folder dialog modal to the whole program, not only to its owner: every enabled
// top-level window of this process is disabled while the owner lives, and afterwards exactly
// those are enabled again, and the windows that had the focus get it back.
class ProgramWindowsDisabled {
 public:
  ProgramWindowsDisabled() : foreground_(::GetForegroundWindow()), active_(::GetActiveWindow()) {
    ::EnumWindows(&ProgramWindowsDisabled::Collect, reinterpret_cast<LPARAM>(this));
    for (HWND window : disabled_) ::EnableWindow(window, FALSE);
  }
  ~ProgramWindowsDisabled() {
    for (HWND window : disabled_) {
      if (::IsWindow(window)) ::EnableWindow(window, TRUE);
    }
    if (active_ != nullptr && ::IsWindow(active_)) ::SetActiveWindow(active_);
    if (foreground_ != nullptr && ::IsWindow(foreground_)) ::SetForegroundWindow(foreground_);
  }
  ProgramWindowsDisabled(const ProgramWindowsDisabled&) = delete;
  ProgramWindowsDisabled& operator=(const ProgramWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId() && ::IsWindowEnabled(window)) {
      reinterpret_cast<ProgramWindowsDisabled*>(self)->disabled_.push_back(window);
    }
    return TRUE;
  }

  HWND foreground_;
  HWND active_;
  std::vector<HWND> disabled_;
};

}  // namespace

Text ShellBrowseForFolder(const Text& title, bool listFiles) {
  char displayName[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = ::GetActiveWindow();
  info.pidlRoot = nullptr;  // the desktop
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_EDITBOX | BIF_RETURNONLYFSDIRS | (listFiles ? BIF_BROWSEINCLUDEFILES : 0);

  LPITEMIDLIST list = nullptr;
  {
    ProgramWindowsDisabled modal;
    list = shell::SHBrowseForFolderA(&info);
  }
  ShellItemList chosen(list);
  if (!chosen) return Text();
  char path[MAX_PATH] = {};
  if (!shell::SHGetPathFromIDListA(chosen.Get(), path)) return Text();
  return Text(path);
}

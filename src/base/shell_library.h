// The shell's calls under their own names, from shell32.dll and shlwapi.dll in the system
// folder, loaded on the first call. Under Wine both libraries import shcore by its bare name; as
// imports of the program they would load before its first instruction, when a shcore beside the
// program comes first (on Windows shcore is a library every program shares). By the first call
// the program's start has loaded shcore from the system folder. Where a library or an entry
// point cannot be had, a call fails as it reports failure itself, with ERROR_PROC_NOT_FOUND as
// the last error.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

namespace shell {

// shell32
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
// Fails with a result of SE_ERR_DLLNOTFOUND.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show);

// shlwapi. Without the library, a path's file name is the whole path and it has no extension
// (the end of the path).
LPSTR PathFindFileNameA(LPCSTR path);
LPSTR PathFindExtensionA(LPCSTR path);
BOOL PathIsDirectoryA(LPCSTR path);
IStream* SHCreateMemStream(const BYTE* data, UINT size);

}  // namespace shell

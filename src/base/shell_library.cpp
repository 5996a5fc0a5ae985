/*
 * Forwards each shell call to its entry point in shell32.dll or shlwapi.dll, each library loaded
 * from the system folder by a SystemLibrary made on first use and never freed. Every wrapper but
 * SHGetKnownFolderPath goes through SystemLibrary::Call, which returns the wrapper's own failure
 * value when the entry point is missing. Those values match what the real function gives on
 * failure, so callers need no separate check for the library. Each function pointer type is
 * checked at compile time against the SDK's declaration.
 */
#include "base/shell_library.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>
#include <type_traits>

#include "base/system_library.h"

namespace {

// Held for the rest of the process, as imported libraries would be: the shell keeps threads of
// its own after a call (the folder dialog's, ShellExecute's).
const SystemLibrary& Shell32() {
  // A function-local static is made once, on the first call, and its initialization is serialized
  // between threads; the pointer is never deleted, so no destructor runs at exit.
  static const SystemLibrary* const library = new SystemLibrary(L"shell32.dll");
  return *library;
}

const SystemLibrary& Shlwapi() {
  static const SystemLibrary* const library = new SystemLibrary(L"shlwapi.dll");
  return *library;
}

// The entry points' types, checked against the system's own declarations (which is where a
// wrong calling convention shows, in the 32-bit build).
using SHBrowseForFolderAFn = LPITEMIDLIST(WINAPI*)(LPBROWSEINFOA);
using SHGetPathFromIDListAFn = BOOL(WINAPI*)(LPCITEMIDLIST, LPSTR);
using SHGetSpecialFolderPathAFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
using SHGetFolderPathWFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
using SHGetKnownFolderPathFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
using ShellExecuteAFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
using PathFindFileNameAFn = LPSTR(WINAPI*)(LPCSTR);
using PathFindExtensionAFn = LPSTR(WINAPI*)(LPCSTR);
using PathIsDirectoryAFn = BOOL(WINAPI*)(LPCSTR);
using SHCreateMemStreamFn = IStream*(WINAPI*)(const BYTE*, UINT);
// A mismatch in return type, parameters or calling convention stops the build here rather than
// misusing the stack at run time.
static_assert(std::is_same<SHBrowseForFolderAFn, decltype(&::SHBrowseForFolderA)>::value, "SHBrowseForFolderA");
static_assert(std::is_same<SHGetPathFromIDListAFn, decltype(&::SHGetPathFromIDListA)>::value, "SHGetPathFromIDListA");
static_assert(std::is_same<SHGetSpecialFolderPathAFn, decltype(&::SHGetSpecialFolderPathA)>::value,
              "SHGetSpecialFolderPathA");
static_assert(std::is_same<SHGetFolderPathWFn, decltype(&::SHGetFolderPathW)>::value, "SHGetFolderPathW");
static_assert(std::is_same<SHGetKnownFolderPathFn, decltype(&::SHGetKnownFolderPath)>::value, "SHGetKnownFolderPath");
static_assert(std::is_same<ShellExecuteAFn, decltype(&::ShellExecuteA)>::value, "ShellExecuteA");
static_assert(std::is_same<PathFindFileNameAFn, decltype(&::PathFindFileNameA)>::value, "PathFindFileNameA");
static_assert(std::is_same<PathFindExtensionAFn, decltype(&::PathFindExtensionA)>::value, "PathFindExtensionA");
static_assert(std::is_same<PathIsDirectoryAFn, decltype(&::PathIsDirectoryA)>::value, "PathIsDirectoryA");
static_assert(std::is_same<SHCreateMemStreamFn, decltype(&::SHCreateMemStream)>::value, "SHCreateMemStream");

// The HRESULT that the HRESULT-returning wrappers give when their entry point cannot be had.
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);

}  // namespace

namespace shell {

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
  return Shell32().Call<SHBrowseForFolderAFn>(LPITEMIDLIST(nullptr), "SHBrowseForFolderA", info);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  return Shell32().Call<SHGetPathFromIDListAFn>(FALSE, "SHGetPathFromIDListA", list, path);
}

BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create) {
  return Shell32().Call<SHGetSpecialFolderPathAFn>(FALSE, "SHGetSpecialFolderPathA", owner, path, csidl, create);
}

HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  return Shell32().Call<SHGetFolderPathWFn>(kNotFound, "SHGetFolderPathW", owner, csidl, token, flags, path);
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
  // Cleared before anything else, so on the missing-entry path the caller's pointer is null rather
  // than whatever it held.
  if (path != nullptr) *path = nullptr;
  const SHGetKnownFolderPathFn entry = Shell32().Entry<SHGetKnownFolderPathFn>("SHGetKnownFolderPath");
  if (!entry) return kNotFound;
  return entry(id, flags, token, path);
}

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
  // ShellExecute reports failure as a value of 32 or less cast to HINSTANCE, so a missing library
  // comes back as one of those codes.
  return Shell32().Call<ShellExecuteAFn>(reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND)),
                                         "ShellExecuteA", owner, verb, file, parameters, folder, show);
}

LPSTR PathFindFileNameA(LPCSTR path) {
  return Shlwapi().Call<PathFindFileNameAFn>(const_cast<LPSTR>(path), "PathFindFileNameA", path);
}

LPSTR PathFindExtensionA(LPCSTR path) {
  // Neither shlwapi fallback calls anything: the name is the path itself, and the extension is its
  // terminating NUL, found with strlen, which is what the real call gives for a name without a
  // dot.
  return Shlwapi().Call<PathFindExtensionAFn>(const_cast<LPSTR>(path) + std::strlen(path), "PathFindExtensionA",
                                              path);
}

BOOL PathIsDirectoryA(LPCSTR path) { return Shlwapi().Call<PathIsDirectoryAFn>(FALSE, "PathIsDirectoryA", path); }

IStream* SHCreateMemStream(const BYTE* data, UINT size) {
  return Shlwapi().Call<SHCreateMemStreamFn>(static_cast<IStream*>(nullptr), "SHCreateMemStream", data, size);
}

}  // namespace shell

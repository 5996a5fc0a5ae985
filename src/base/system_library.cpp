#include "base/system_library.h"

#include "base/call_text.h"

namespace {

// Windows 8 and later, and Windows 7 with its library-loading update, can restrict the search
// per process and per load; the entry point says whether this system can.
using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

SetDefaultDllDirectoriesFn SetDefaultDllDirectoriesEntry() {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return nullptr;
  return reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
}

}  // namespace

void RestrictLibrarySearch() {
  const SetDefaultDllDirectoriesFn restrictSearch = SetDefaultDllDirectoriesEntry();
  if (restrictSearch && restrictSearch(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // The program's own folder stays in the search here; nothing more can be done about it.
  ::SetDllDirectoryW(L"");
}

void LoadLaterLibrariesFromSystemFolder() {
  // Each before the libraries that import it: a library loaded by its full path still has its
  // own imports looked for by name.
  static const wchar_t* const kLibraries[] = {
      L"shcore.dll",         // imported by the shell's libraries (shell32, shlwapi)
      L"uxtheme.dll",        // window themes: the window manager and the common controls
      L"propsys.dll",        // imported by the imaging codecs
      L"windowscodecs.dll",  // the imaging codecs: GDI+
      L"msimg32.dll",        // the folder dialog's tree
      L"mpr.dll",            // imported by the scripting host's shortcuts and by WinINet
      L"ws2_32.dll",         // imported by WinINet
      L"bcrypt.dll",         // CryptoAPI's provider and what it imports
      L"crypt32.dll",
      L"rsaenh.dll",
  };
  // No heap: the C run time has not started yet.
  wchar_t path[MAX_PATH + 32];
  const UINT folderLength = ::GetSystemDirectoryW(path, MAX_PATH);
  if (folderLength == 0 || folderLength >= MAX_PATH) return;
  const DWORD flags = SetDefaultDllDirectoriesEntry() ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
  for (const wchar_t* name : kLibraries) {
    UINT length = folderLength;
    if (path[length - 1] != L'\\') path[length++] = L'\\';
    for (const wchar_t* c = name; *c != L'\0' && length < MAX_PATH + 31; ++c) path[length++] = *c;
    path[length] = L'\0';
    // Held for the rest of the process, so that every later load by name finds it loaded.
    ::LoadLibraryExW(path, nullptr, flags);
  }
}

std::wstring SystemFolderFile(const wchar_t* name) {
  std::wstring path = WideCallText([](wchar_t* buffer, DWORD size) {
    return static_cast<DWORD>(::GetSystemDirectoryW(buffer, size));
  });
  if (path.empty()) return std::wstring();
  if (path.back() != L'\\') path += L'\\';
  return path + name;
}

SystemLibrary::SystemLibrary(const wchar_t* name) {
  const std::wstring path = SystemFolderFile(name);
  if (path.empty()) return;
  // A library's own dependencies: from the system folder alone where the system can say so,
  // else from the library's folder (the system folder) before any other.
  const DWORD flags = SetDefaultDllDirectoriesEntry() ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
  module_.Reset(::LoadLibraryExW(path.c_str(), nullptr, flags));
}

FARPROC SystemLibrary::Procedure(const char* name) const {
  return module_ ? ::GetProcAddress(module_.Get(), name) : nullptr;
}

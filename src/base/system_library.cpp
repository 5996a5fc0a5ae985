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

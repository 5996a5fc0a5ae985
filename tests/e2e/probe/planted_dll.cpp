// A DLL planted beside the setup under the name of a library it might load. When anything loads
// it and runs its start-up, it leaves a marker beside itself, named after its own file
// ("<file>.loaded"), and then lets the load go on. It exports nothing, so a program that
// imports a function from the library it stands in for cannot start with it.
#include <windows.h>

#include <string>

#include "base/call_text.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  const std::wstring path = WideCallText([instance](wchar_t* buffer, DWORD size) {
    return ::GetModuleFileNameW(instance, buffer, size);
  });
  if (path.empty()) return TRUE;
  const HANDLE marker = ::CreateFileW((path + L".loaded").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) ::CloseHandle(marker);
  return TRUE;
}

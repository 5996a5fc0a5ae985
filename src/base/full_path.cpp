/*
 * Resolves a path with GetFullPathNameW, CallText growing the buffer until the full path fits.
 */
#include "base/full_path.h"

#include <windows.h>

#include "base/call_text.h"

std::wstring WideFullPath(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  return WideCallText([&path](wchar_t* buffer, DWORD size) {
    return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
}

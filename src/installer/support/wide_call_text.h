// The text that a Windows call writes into a buffer of the caller's (GetFullPathNameW and its
// kin): such a call gives the text's length when it fit, the size it needs when it did not,
// and 0 when it failed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// `call(buffer, size)` is tried with a buffer of MAX_PATH characters, then with the size it
// asked for (a few times, as the text may grow between calls). The empty string when it fails.
template <typename Call>
std::wstring WideCallText(Call call) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(static_cast<std::size_t>(n) + 1);
  }
  return std::wstring();
}

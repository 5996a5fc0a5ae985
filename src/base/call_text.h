// The text that a Windows call writes into a buffer of the caller's (GetFullPathNameW,
// GetModuleFileNameA and their kin). Such a call gives the text's length when it fit and 0 when
// it failed. When the buffer was too small, most give the size they need, the terminating zero
// included; GetModuleFileName gives the buffer's own size, having cut the text to fit.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// No text of these kinds is longer than a path's 32767 characters, which in the ANSI code page
// take at most twice as many bytes: a call still asking for more is not believed.
constexpr std::size_t kLongestCallText = 0x10000;

// `call(buffer, size)` is tried with a buffer of MAX_PATH characters, then with the size it
// asked for or twice the last size, whichever is more (the text may grow between calls). The
// empty string when it fails.
template <typename Char, typename Call>
std::basic_string<Char> CallText(Call call) {
  std::vector<Char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::basic_string<Char>();
    if (n < buffer.size()) return std::basic_string<Char>(buffer.data(), n);
    if (buffer.size() >= kLongestCallText) return std::basic_string<Char>();
    buffer.resize(std::min(kLongestCallText, std::max(static_cast<std::size_t>(n) + 1, buffer.size() * 2)));
  }
}

template <typename Call>
std::wstring WideCallText(Call call) {
  return CallText<wchar_t>(call);
}

template <typename Call>
std::string AnsiCallText(Call call) {
  return CallText<char>(call);
}

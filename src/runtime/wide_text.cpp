/*
 * Converts between texts in the ANSI code page and UTF-16 with two Win32 calls each: the first
 * asks for the length needed, and the second fills a buffer of exactly that size.
 */
#include "runtime/wide_text.h"

#include <windows.h>

std::wstring AnsiToWide(const Text& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], n);
  return wide;
}

Text WideToAnsi(const wchar_t* wide) {
  if (!wide) return Text();
  int n = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // n includes the terminator, so 1 means an empty string and 0 means a failed conversion; both
  // give the empty text.
  if (n <= 1) return Text();
  Text text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], n, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(n - 1));  // without the terminator
  return text;
}

/*
 * Converts between the ANSI code page, UTF-8 and UTF-16 through two helpers, each sizing the
 * output with a first call and converting with a second. A failed sizing call and an empty input
 * both come out as an empty string.
 */
#include "base/wide_text.h"

#include <windows.h>

namespace {

std::wstring ToWide(UINT codePage, DWORD flags, const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int n = ::MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, flags, text.data(), size, &wide[0], n);
  return wide;
}

// `length` -1 converts up to and without the terminator.
std::string ToAnsi(const wchar_t* wide, int length, bool* substituted) {
  // Where the ANSI code page is UTF-8 itself the system refuses to report substitutions, and
  // there are none to report.
  BOOL usedDefault = FALSE;
  // Substitutions are asked for only when the caller wants them; the copying call below never
  // asks.
  BOOL* report = substituted && ::GetACP() != CP_UTF8 ? &usedDefault : nullptr;
  const int n = ::WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, report);
  // With length -1 the count includes the terminating zero: for L"ab", n is 3 and the resize keeps
  // 2 bytes, while n of 1 means an empty text.
  const int terminator = length == -1 ? 1 : 0;
  if (substituted) *substituted = usedDefault != FALSE;
  if (n <= terminator) return std::string();
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, length, &text[0], n, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(n - terminator));
  return text;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) { return ToWide(CP_ACP, 0, text); }

std::string WideToAnsi(const wchar_t* wide) { return wide ? ToAnsi(wide, -1, nullptr) : std::string(); }

std::string WideToAnsi(const std::wstring& wide) {
  return wide.empty() ? std::string() : ToAnsi(wide.data(), static_cast<int>(wide.size()), nullptr);
}

std::wstring Utf8ToWide(const std::string& utf8) { return ToWide(CP_UTF8, 0, utf8); }

Utf8ToAnsiResult Utf8ToAnsi(const std::string& utf8, std::string& text) {
  text.clear();
  if (utf8.empty()) return Utf8ToAnsiResult::kExact;
  // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail the sizing call, so an empty wide string here
  // means the input was not UTF-8.
  const std::wstring wide = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
  if (wide.empty()) return Utf8ToAnsiResult::kInvalid;
  bool substituted = false;
  text = ToAnsi(wide.data(), static_cast<int>(wide.size()), &substituted);
  if (text.empty()) return Utf8ToAnsiResult::kInvalid;
  return substituted ? Utf8ToAnsiResult::kSubstituted : Utf8ToAnsiResult::kExact;
}

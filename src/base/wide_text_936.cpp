/*
 * Converts between GBK, code page 936, and UTF-16 whatever the system's ANSI code page is, sizing
 * each output with a first call and filling it with a second.
 */
#include "base/wide_text_936.h"

#include <windows.h>

namespace skin {
namespace {

constexpr UINT kGbk = 936;

std::wstring ToWide(UINT codePage, DWORD flags, const std::string& text, bool* ok) {
  // ok starts true so that empty text counts as converted; only a failed sizing call clears it.
  if (ok) *ok = true;
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  int n = ::MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  if (n <= 0) {
    if (ok) *ok = false;
    return std::wstring();
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, flags, text.data(), length, &wide[0], n);
  return wide;
}

}  // namespace

std::wstring WideFromGbk(const std::string& gbk) { return ToWide(kGbk, 0, gbk, nullptr); }

std::wstring WideFromUtf8(const std::string& utf8) { return ToWide(CP_UTF8, 0, utf8, nullptr); }

std::string GbkFromWide(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  int n = ::WideCharToMultiByte(kGbk, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string gbk(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(kGbk, 0, wide.data(), length, &gbk[0], n, nullptr, nullptr);
  return gbk;
}

bool GbkFromUtf8(const std::string& utf8, std::string& gbk) {
  bool ok = true;
  std::wstring wide = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, &ok);
  // Invalid UTF-8 gives an empty wide string and so an empty gbk, with false returned; an empty
  // input gives an empty gbk and true.
  gbk = GbkFromWide(wide);
  return ok;
}

}  // namespace skin

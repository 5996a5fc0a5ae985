#include "base/wide_text.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The tests run with the ANSI code page 936: "安装" is B0 B2 D7 B0 there, E5 AE 89 E8 A3 85 in
// UTF-8, U+5B89 U+88C5 in UTF-16.
const std::string kAnsi = "安装";
const std::wstring kWide = L"\x5B89\x88C5";

TEST(WideText, ConvertsThroughTheAnsiCodePage) {
  ASSERT_EQ(::GetACP(), 936u);
  EXPECT_EQ(kAnsi, "\xB0\xB2\xD7\xB0");
  EXPECT_EQ(AnsiToWide(kAnsi), kWide);
  EXPECT_EQ(WideToAnsi(kWide.c_str()), kAnsi);
  EXPECT_EQ(WideToAnsi(kWide), kAnsi);
  EXPECT_EQ(AnsiToWide(""), L"");
  EXPECT_EQ(WideToAnsi(static_cast<const wchar_t*>(nullptr)), "");
  // A counted string keeps what follows a NUL; a NUL-terminated one ends there.
  const std::wstring withNul(L"a\0b", 3);
  EXPECT_EQ(WideToAnsi(withNul), std::string("a\0b", 3));
  EXPECT_EQ(WideToAnsi(withNul.c_str()), "a");
}

TEST(WideText, ReadsUtf8IntoTheAnsiCodePage) {
  struct Case {
    std::string utf8;
    Utf8ToAnsiResult result;
    std::string text;
  };
  const Case cases[] = {
      {"", Utf8ToAnsiResult::kExact, ""},
      {"a/b.txt", Utf8ToAnsiResult::kExact, "a/b.txt"},
      {"\xE5\xAE\x89\xE8\xA3\x85", Utf8ToAnsiResult::kExact, kAnsi},
      {"\xF0\x9F\x98\x80", Utf8ToAnsiResult::kSubstituted, ""},  // U+1F600 has no GBK form
      {"\xE5\xAE", Utf8ToAnsiResult::kInvalid, ""},               // cut short
      {"\xC0\xAF", Utf8ToAnsiResult::kInvalid, ""},               // an overlong "/"
  };
  for (const Case& c : cases) {
    std::string text = "stale";
    EXPECT_EQ(Utf8ToAnsi(c.utf8, text), c.result) << c.utf8;
    if (c.result != Utf8ToAnsiResult::kSubstituted) {
      EXPECT_EQ(text, c.text) << c.utf8;
    }
  }
  EXPECT_EQ(Utf8ToWide("\xE5\xAE\x89\xE8\xA3\x85"), kWide);
}

}  // namespace

// The one place where texts meet the UTF-16 side of Windows.
//
// The rule: the program's texts are in the ANSI code page (the narrow literals are compiled as
// GBK, code page 936, which the machines this program is made for use), and every conversion
// goes through that code page, so a path converts the same way in the edit box, in COM and in
// a file call. UTF-8 is read only where a file format says so (the window layout, a ZIP name
// flagged as UTF-8), through the named UTF-8 routines below.
#pragma once

#include <string>

// The text as UTF-16; the empty string for the empty text or one that does not convert.
std::wstring AnsiToWide(const std::string& text);
// A NUL-terminated UTF-16 string as a text; the empty text for null or one that does not convert.
std::string WideToAnsi(const wchar_t* wide);
// UTF-16 of the given length (NULs included) as a text; empty when it does not convert.
std::string WideToAnsi(const std::wstring& wide);

// UTF-8 as UTF-16; invalid sequences become U+FFFD.
std::wstring Utf8ToWide(const std::string& utf8);

enum class Utf8ToAnsiResult {
  kExact,        // every character written in the code page
  kSubstituted,  // characters the code page cannot write became its default character
  kInvalid,      // not UTF-8, or nothing the code page can write; the text is empty
};
// UTF-8 as a text in the ANSI code page.
Utf8ToAnsiResult Utf8ToAnsi(const std::string& utf8, std::string& text);

// Texts where they meet the UTF-16 side of Windows: converted through the ANSI code page (GBK).
#pragma once

#include <string>

#include "runtime/text.h"

// The text as UTF-16; the empty string for the empty text or one that does not convert.
std::wstring AnsiToWide(const Text& text);
// A NUL-terminated UTF-16 string as a text; the empty text for null or one that does not convert.
Text WideToAnsi(const wchar_t* wide);

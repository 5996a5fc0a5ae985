// Texts meet the system's wide-character calls here, and only here: the program holds GBK
// (code page 936) whatever the machine's own ANSI code page is, and the layout file is UTF-8.
#pragma once

#include <string>

namespace skin {

std::wstring WideFromGbk(const std::string& gbk);
std::string GbkFromWide(const std::wstring& wide);
std::wstring WideFromUtf8(const std::string& utf8);
// UTF-8 text to GBK; false when the text is not valid UTF-8.
bool GbkFromUtf8(const std::string& utf8, std::string& gbk);

}  // namespace skin

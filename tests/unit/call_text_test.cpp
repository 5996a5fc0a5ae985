// Texts read from Windows calls through a buffer of the caller's, longer than the first buffer:
// both ways a call can answer that the buffer was too small.
#include "base/call_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/wide_text.h"
#include "common/scratch_folder.h"

namespace {

// The needed size, the terminating zero included, is the answer of most such calls.
TEST(CallText, ATextLongerThanTheFirstBufferIsReadWhole) {
  for (std::size_t length : {std::size_t{1}, std::size_t{MAX_PATH - 1}, std::size_t{MAX_PATH}, std::size_t{5000}}) {
    SCOPED_TRACE(length);
    const std::wstring value(length, L'v');
    ASSERT_TRUE(::SetEnvironmentVariableW(L"SETUP_CALL_TEXT", value.c_str()));
    EXPECT_EQ(WideCallText([](wchar_t* buffer, DWORD size) {
                return ::GetEnvironmentVariableW(L"SETUP_CALL_TEXT", buffer, size);
              }),
              value);
    EXPECT_EQ(AnsiCallText([](char* buffer, DWORD size) {
                return ::GetEnvironmentVariableA("SETUP_CALL_TEXT", buffer, size);
              }),
              std::string(length, 'v'));
  }
  ::SetEnvironmentVariableW(L"SETUP_CALL_TEXT", nullptr);
  EXPECT_EQ(WideCallText([](wchar_t* buffer, DWORD size) {
              return ::GetEnvironmentVariableW(L"SETUP_CALL_TEXT", buffer, size);
            }),
            L"");
}

// GetModuleFileName cuts the text to the buffer and answers with the buffer's size: a module
// loaded from a folder deeper than MAX_PATH is still named whole.
TEST(CallText, ACutTextIsReadAgainInALargerBuffer) {
  ScratchFolder scratch("call-text");
  const std::wstring root = L"\\\\?\\" + AnsiToWide(scratch.Path());
  std::wstring folder = root;
  for (int level = 0; level < 8; ++level) {
    folder += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + level));
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  }
  const std::wstring own = WideCallText([](wchar_t* buffer, DWORD size) {
    return ::GetModuleFileNameW(nullptr, buffer, size);
  });
  const std::wstring copy = folder + L"\\copy.dll";
  ASSERT_TRUE(::CopyFileW(own.c_str(), copy.c_str(), FALSE));
  {
    const HMODULE module = ::LoadLibraryExW(copy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr) << ::GetLastError();
    const std::wstring name = WideCallText([module](wchar_t* buffer, DWORD size) {
      return ::GetModuleFileNameW(module, buffer, size);
    });
    ::FreeLibrary(module);
    EXPECT_GT(name.size(), std::size_t{2 * MAX_PATH});
    EXPECT_EQ(name.substr(name.size() - 9), L"\\copy.dll");
    EXPECT_EQ(name.size() - name.find(L"\\aaaa"), copy.size() - copy.find(L"\\aaaa"));
  }
  // The ANSI file calls that empty the scratch folder cannot reach this deep.
  ::DeleteFileW(copy.c_str());
  while (folder.size() > root.size()) {
    ::RemoveDirectoryW(folder.c_str());
    folder.resize(folder.rfind(L'\\'));
  }
}

}  // namespace

#include "base/system_library.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/scratch_folder.h"

namespace {

using MakeSureDirectoryPathExistsFn = BOOL(WINAPI*)(PCSTR);

// The module that holds an address, without taking a reference; null when none does.
HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    return nullptr;
  }
  return module;
}

std::wstring ModuleFile(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, n < MAX_PATH ? n : 0);
}

// The folders a program's system libraries may show as: the system folder, and for a 32-bit
// program on 64-bit Windows the 32-bit one under its own name.
bool InSystemFolder(const std::wstring& file, const wchar_t* name) {
  for (auto folderOf : {&GetSystemDirectoryW, &GetSystemWow64DirectoryW}) {
    wchar_t folder[MAX_PATH] = {};
    const UINT n = folderOf(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) continue;
    const std::wstring expected = std::wstring(folder, n) + L"\\" + name;
    if (CompareStringOrdinal(file.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

TEST(SystemFolderFile, NamesTheFileInTheSystemFolder) {
  wchar_t folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  EXPECT_EQ(SystemFolderFile(L"wshom.ocx"), std::wstring(folder, n) + L"\\wshom.ocx");
}

// dbghelp.dll: a system library that this test program does not import.
TEST(SystemLibrary, LoadsFromTheSystemFolderAndFreesWithTheOwner) {
  const void* entry = nullptr;
  {
    const SystemLibrary dbghelp(L"dbghelp.dll");
    ASSERT_TRUE(dbghelp.Loaded());
    const auto make = dbghelp.Entry<MakeSureDirectoryPathExistsFn>("MakeSureDirectoryPathExists");
    ASSERT_NE(make, nullptr);
    entry = reinterpret_cast<const void*>(make);
    const HMODULE module = ModuleAt(entry);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(InSystemFolder(ModuleFile(module), L"dbghelp.dll"));

    // The entry point is the real one, called with its own calling convention.
    ScratchFolder scratch("system_library");
    EXPECT_TRUE(make((scratch / "one\\two\\").c_str()));
    EXPECT_TRUE(FolderExistsAt(scratch / "one\\two"));
  }
  EXPECT_EQ(ModuleAt(entry), nullptr) << "the library stays loaded after its owner has gone";
}

// Without the library, or without the entry point in it, there is nothing to call: the call
// fails as the function itself reports failure.
TEST(SystemLibrary, AMissingLibraryOrEntryPointMakesTheCallFail) {
  struct Case {
    const wchar_t* library;
    const char* entry;
    bool loads;
  };
  const Case cases[] = {
      {L"dbghelp.dll", "NoSuchEntryPoint", true},
      {L"no-such-library.dll", "MakeSureDirectoryPathExists", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const SystemLibrary library(c.library);
    EXPECT_EQ(library.Loaded(), c.loads);
    EXPECT_EQ(library.Entry<MakeSureDirectoryPathExistsFn>(c.entry), nullptr);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(library.Call<MakeSureDirectoryPathExistsFn>(FALSE, c.entry, "C:\\"), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
}

}  // namespace

#include "base/system_library.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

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

std::string Narrow(const wchar_t* name) { return std::string(name, name + wcslen(name)); }

// The process's modules in the order they were loaded: a library loaded as another one's
// import comes after it.
std::vector<HMODULE> ModulesInLoadOrder() {
  std::vector<HMODULE> modules(1024);
  DWORD needed = 0;
  if (!EnumProcessModules(GetCurrentProcess(), modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                             &needed)) {
    return {};
  }
  modules.resize(std::min<std::size_t>(needed / sizeof(HMODULE), modules.size()));
  return modules;
}

// Whether a loaded module's import table names the library.
bool Imports(HMODULE module, const wchar_t* library) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
       ++entry) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), Narrow(library).c_str()) == 0) return true;
  }
  return false;
}

// The libraries that Windows' own libraries load later by their bare names, which the process's
// start loads first by their full paths, each before those of them that import it (loaded as an
// import, it would be looked for by its bare name). This program imports none of them, and this
// test runs first: each is loaded by the start's call or not at all.
TEST(LoadLaterLibrariesFromSystemFolder, LoadsEachFromTheSystemFolderBeforeWhatImportsIt) {
  static const wchar_t* const kLater[] = {L"uxtheme.dll", L"propsys.dll", L"windowscodecs.dll",
                                          L"msimg32.dll", L"mpr.dll",     L"ws2_32.dll",
                                          L"bcrypt.dll",  L"crypt32.dll", L"rsaenh.dll"};
  for (const wchar_t* name : kLater) ASSERT_EQ(GetModuleHandleW(name), nullptr) << Narrow(name) << " is loaded already";
  RestrictLibrarySearch();
  LoadLaterLibrariesFromSystemFolder();
  const std::vector<HMODULE> order = ModulesInLoadOrder();
  ASSERT_FALSE(order.empty());
  const auto place = [&order](HMODULE module) { return std::find(order.begin(), order.end(), module) - order.begin(); };
  for (const wchar_t* name : kLater) {
    SCOPED_TRACE(Narrow(name));
    const HMODULE module = GetModuleHandleW(name);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(InSystemFolder(ModuleFile(module), name));
    for (const wchar_t* importer : kLater) {
      const HMODULE other = GetModuleHandleW(importer);
      if (other && Imports(other, name)) {
        EXPECT_LT(place(module), place(other)) << "loaded only as " << Narrow(importer) << "'s import";
      }
    }
  }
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

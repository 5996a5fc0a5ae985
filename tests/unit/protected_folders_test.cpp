// Which folders the install refuses to clean, against the test prefix's real folders.
#include "installer/support/protected_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "common/pe_machine.h"
#include "common/scratch_folder.h"

namespace {

Text ShellFolder(int csidl) {
  char buffer[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return Text();
  return buffer;
}

Text Environment(const char* name) {
  char buffer[MAX_PATH] = {};
  DWORD n = ::GetEnvironmentVariableA(name, buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? Text(buffer, n) : Text();
}

Text Upper(const Text& text) { return TextToUpper(text); }

struct Row {
  Text path;
  bool isProtected;
};

void CheckRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE("path: " + row.path);
    EXPECT_EQ(IsProtectedFolder(row.path), row.isProtected);
  }
}

TEST(IsProtectedFolder, DriveRootsInEveryForm) {
  CheckRows({
      {"C:\\", true},
      {"c:\\", true},
      {"C:\\\\", true},
      {"C:\\.", true},
      {"C:\\windows\\..", true},
      {"C:\\x\\..\\..\\", true},
      {"Z:\\", true},
      {"\\\\server\\share", true},
      {"\\\\server\\share\\", true},
      {"\\\\server\\share\\tool", false},
  });
}

TEST(IsProtectedFolder, SystemFolders) {
  const Text windows = ShellFolder(CSIDL_WINDOWS);
  const Text system = ShellFolder(CSIDL_SYSTEM);
  ASSERT_FALSE(windows.empty());
  ASSERT_FALSE(system.empty());
  CheckRows({
      {windows, true},
      {windows + "\\", true},
      {Upper(windows) + "\\\\", true},
      {system, true},
      {windows + "\\\\system32", true},
      {windows + "\\syswow64", true},
      {windows + "\\sysnative", true},
      {ShellFolder(CSIDL_PROGRAM_FILES), true},
      {ShellFolder(CSIDL_PROGRAM_FILESX86) + "\\", true},
      {ShellFolder(CSIDL_PROGRAM_FILES_COMMON), true},
      {"C:\\Program Files", true},
      {"c:\\program files (x86)\\", true},
      {Environment("ProgramData"), true},
      {ShellFolder(CSIDL_FONTS), true},
      // Sub-folders are ordinary install folders.
      {windows + "\\Tovaro", false},
      {"C:\\Program Files\\Tovaro", false},
      {"C:\\Program Files (x86)\\Tovaro\\", false},
  });
}

// A 32-bit program on 64-bit Windows reaches the real system folder as Sysnative (the system
// folder's own name shows it the 32-bit one): refused in every spelling, as is the 32-bit one.
TEST(IsProtectedFolder, Wow64SystemFolderAliases) {
  if (!RunsUnderWow64()) GTEST_SKIP() << "not a 32-bit program on 64-bit Windows";
  const Text windows = ShellFolder(CSIDL_WINDOWS);
  ASSERT_EQ(::GetFileAttributesA((windows + "\\Sysnative").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  CheckRows({
      {windows + "\\Sysnative", true},
      {Upper(windows) + "\\SYSNATIVE\\", true},
      {windows + "\\SysWOW64", true},
      {ShellFolder(CSIDL_SYSTEMX86), true},
      {windows + "\\Sysnative\\Tovaro", false},
  });
}

TEST(IsProtectedFolder, TheUsersFolders) {
  const Text profile = Environment("USERPROFILE");
  const Text appData = ShellFolder(CSIDL_APPDATA);
  const Text desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
  ASSERT_FALSE(profile.empty());
  ASSERT_FALSE(appData.empty());
  ASSERT_FALSE(desktop.empty());
  const Text users = TextLeft(profile, TextFindReverse(profile, "\\") - 1);
  CheckRows({
      {profile, true},
      {profile + "\\", true},
      {users, true},
      {Environment("PUBLIC"), true},
      {desktop, true},
      {desktop + "\\\\", true},
      {Upper(desktop), true},
      {profile + "\\\\Desktop", true},
      {ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY), true},
      {ShellFolder(CSIDL_PERSONAL), true},
      {ShellFolder(CSIDL_COMMON_DOCUMENTS), true},
      {appData, true},
      {appData + "\\", true},
      {ShellFolder(CSIDL_LOCAL_APPDATA), true},
      {ShellFolder(CSIDL_STARTMENU), true},
      {ShellFolder(CSIDL_PROGRAMS) + "\\", true},
      {ShellFolder(CSIDL_STARTUP), true},
      {ShellFolder(CSIDL_COMMON_STARTMENU), true},
      {ShellFolder(CSIDL_COMMON_PROGRAMS), true},
      {profile + "\\Downloads", true},
      // The default install folder and its kin are the tool's own.
      {appData + "\\\\tvplnrtl\\", false},
      {appData + "\\tvplnrtl", false},
      {desktop + "\\Tovaro", false},
      {ShellFolder(CSIDL_STARTMENU) + "\\Tovaro", false},
      {profile + "\\tools", false},
  });
}

TEST(IsProtectedFolder, OrdinaryFolders) {
  ScratchFolder scratch("protected");
  CheckRows({
      {"C:\\x\\Shop", false},
      {"C:\\x\\Shop\\", false},
      {"D:\\Tools\\Shop", false},
      {scratch.Path(), false},
      {"C:\\\xB9\xA4\xBE\xDF", false},  // C:\工具
  });
}

// A relative text is resolved against the current folder, as the system calls resolve it.
TEST(IsProtectedFolder, RelativePathsAreResolvedFirst) {
  char previous[MAX_PATH] = {};
  ASSERT_GT(::GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  const Text desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
  ASSERT_TRUE(::SetCurrentDirectoryA(desktop.c_str()));
  const bool here = IsProtectedFolder(".");
  const bool parentOfDesktop = IsProtectedFolder("..");
  const bool child = IsProtectedFolder("Tovaro");
  const bool root = IsProtectedFolder("\\");
  ::SetCurrentDirectoryA(previous);
  EXPECT_TRUE(here);
  EXPECT_TRUE(parentOfDesktop);  // the profile
  EXPECT_FALSE(child);
  EXPECT_TRUE(root);
}

TEST(IsProtectedFolder, ShortNamesAreResolved) {
  char shortName[MAX_PATH] = {};
  const Text programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
  DWORD n = ::GetShortPathNameA(programFiles.c_str(), shortName, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || Text(shortName) == programFiles) GTEST_SKIP() << "no short names here";
  EXPECT_TRUE(IsProtectedFolder(shortName));
}

TEST(IsProtectedFolder, EmptyTextIsLeftToTheCaller) { EXPECT_FALSE(IsProtectedFolder("")); }

TEST(NormalizeFolderPath, Table) {
  struct NormRow {
    const char* path;
    const char* normalized;
  };
  const NormRow rows[] = {
      {"C:\\Tools\\Shop", "c:\\tools\\shop"},
      {"C:\\Tools\\\\Shop\\\\", "c:\\tools\\shop"},
      {"c:\\TOOLS\\.\\Shop\\..\\Shop", "c:\\tools\\shop"},
      {"C:\\", "c:"},
      {"\\\\Server\\Share\\\\Tool\\", "\\\\server\\share\\tool"},
      // Only ASCII letters fold: B0 41 keeps its trail byte "A".
      {"C:\\\xB0\x41Tool", "c:\\\xB0\x41tool"},
      {"", ""},
  };
  for (const NormRow& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(NormalizeFolderPath(row.path), Text(row.normalized));
  }
}

}  // namespace

// Which folders the install refuses to clean, against the test prefix's real folders.
#include "installer/support/protected_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "common/pe_machine.h"
#include "common/scratch_folder.h"
#include "common/unix_link.h"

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

Text ComputerName() {
  char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof buffer;
  return ::GetComputerNameA(buffer, &size) ? Text(buffer, size) : Text();
}

Text Slashes(const Text& path) { return TextReplaceAll(path, "\\", "/"); }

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

// First in this program: the look-up has not begun yet. The UI thread looks the folders up during
// a pause and dispatches its messages between the pieces, so no piece may hold many folders: a
// piece for each CSIDL number at least, and once all are looked up, nothing is left to do.
TEST(LookUpProtectedFoldersPiece, ComesInAPieceForEveryFolder) {
  int pieces = 1;
  while (LookUpProtectedFoldersPiece()) ++pieces;
  EXPECT_GT(pieces, 0x3F);
  EXPECT_FALSE(LookUpProtectedFoldersPiece());
  EXPECT_TRUE(IsProtectedFolder(ShellFolder(CSIDL_PERSONAL)));
  EXPECT_TRUE(IsProtectedFolder(ShellFolder(CSIDL_SYSTEM)));
  EXPECT_TRUE(IsProtectedFolder(Environment("ProgramData")));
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
      // Every folder inside the Windows folder is Windows' own, made or not.
      {windows + "\\Tovaro", true},
      {system + "\\drivers", true},
      {system + "\\wbem\\", true},
      {windows + "\\winsxs", true},
      {windows + "\\temp", true},
      {Upper(windows) + "\\Temp\\Deeper\\Still", true},
      {windows + "Tovaro", false},  // beside it, not inside
      // Sub-folders of Program Files are ordinary install folders.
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
      {windows + "\\Sysnative\\Tovaro", true},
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
      // Every folder the shell knows, whether the profile holds it yet or not.
      {profile + "\\Music", true},
      {profile + "\\Pictures\\", true},
      {profile + "\\Videos", true},
      {profile + "\\Saved Games", true},
      {profile + "\\Links", true},
      {profile + "\\Contacts", true},
      {profile + "\\Searches", true},
      {ShellFolder(CSIDL_TEMPLATES), true},
      {ShellFolder(CSIDL_SENDTO), true},
      {ShellFolder(CSIDL_COMMON_APPDATA), true},
      {appData + "\\..", true},  // AppData itself
      {appData + "\\..\\LocalLow", true},
      {ShellFolder(CSIDL_FONTS), true},
      {Environment("TEMP"), true},
      // The default install folder and its kin are the tool's own.
      {appData + "\\\\tvplnrtl\\", false},
      {appData + "\\tvplnrtl", false},
      {desktop + "\\Tovaro", false},
      {ShellFolder(CSIDL_STARTMENU) + "\\Tovaro", false},
      {profile + "\\tools", false},
      {profile + "\\Music\\Tovaro", false},
      {appData + "\\..\\LocalLow\\Tovaro", false},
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

// Windows opens the same folder under many spellings; every one that leads to a protected
// folder or a drive's root is refused, and the sub-folders stay ordinary in every spelling.
TEST(IsProtectedFolder, EverySpellingWindowsOpens) {
  const Text windows = ShellFolder(CSIDL_WINDOWS);
  const Text system = ShellFolder(CSIDL_SYSTEM);
  const Text appData = ShellFolder(CSIDL_APPDATA);
  const Text computer = ComputerName();
  ASSERT_EQ(windows.substr(1, 2), ":\\");
  ASSERT_EQ(TextLeft(system, static_cast<int>(windows.size()) + 1), windows + "\\");
  ASSERT_FALSE(appData.empty());
  ASSERT_FALSE(computer.empty());
  const Text drive = TextLeft(windows, 2);                  // "C:"
  const Text share = Text(1, windows[0]) + "$";             // "C$"
  const Text underDrive = windows.substr(2);                // "\windows"
  const Text underWindows = system.substr(windows.size());  // "\system32"
  CheckRows({
      {"\\\\?\\" + drive + "\\", true},
      {"\\\\?\\" + windows, true},
      {"\\\\.\\" + system, true},
      {"\\??\\" + windows, true},
      {"\\\\?\\UNC\\localhost\\" + share + underDrive, true},
      {"\\\\.\\unc\\127.0.0.1\\" + share + "\\", true},
      {"\\\\localhost\\" + share, true},
      {"\\\\127.0.0.1\\" + TextToLower(share) + "\\", true},
      {"\\\\" + computer + "\\" + share, true},
      {"\\\\" + computer + "\\" + share + underDrive, true},
      {"\\\\localhost\\ADMIN$", true},
      {"\\\\localhost\\admin$" + underWindows, true},
      {Slashes(windows), true},
      {Slashes(system) + "/", true},
      {drive + "/", true},
      {system + "\\..", true},
      {windows + "\\.\\system32\\..\\.", true},
      {"\\\\?\\" + system + "\\..", true},
      {windows + "::$INDEX_ALLOCATION", true},
      {windows + ":x", true},
      {system + "::$DATA\\", true},
      {windows + ".", true},
      {system + " ", true},
      {windows + ". .\\", true},
      {appData + " .", true},
      // The install joins "\" and file names: "C:" is the root, not the drive's current folder.
      {drive, true},
      {TextToLower(drive), true},
      {"\\\\?\\" + drive, true},
      {"\\\\.\\" + drive, true},
      {"\\\\?\\" + appData + "\\tvplnrtl", false},
      {"\\\\.\\" + windows + "\\Tovaro", true},
      {"\\\\localhost\\" + share + "\\Tovaro", false},
      {"\\\\localhost\\admin$\\Tovaro", true},
      {Slashes(appData) + "/tvplnrtl/", false},
      {appData + "\\tvplnrtl.", false},
      {appData + "\\tvplnrtl:x", false},
      {system + "\\..\\Tovaro", true},
      {system + "\\..\\..\\Tovaro", false},
  });
}

TEST(IsProtectedFolder, ShortNamesInEverySpelling) {
  const Text programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
  char shortName[MAX_PATH] = {};
  DWORD n = ::GetShortPathNameA(programFiles.c_str(), shortName, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || Text(shortName) == programFiles) GTEST_SKIP() << "no short names here";
  const Text name = shortName;
  CheckRows({
      {"\\\\?\\" + name, true},
      {Slashes(name), true},
      {name + ".", true},
      {name + "::$INDEX_ALLOCATION", true},
      {name + "\\Tovaro", false},
  });
}

// A folder link in a folder the user can write leads wherever its maker chose: it is judged by
// where it leads, however it is spelled.
TEST(IsProtectedFolder, FolderLinksAreJudgedByWhereTheyLead) {
  if (!RunsUnderWine()) GTEST_SKIP() << "the links are made on Wine's Linux side";
  const Text windows = ShellFolder(CSIDL_WINDOWS);
  const Text appData = ShellFolder(CSIDL_APPDATA);
  const Text programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
  ScratchFolder scratch("links");
  ASSERT_TRUE(::CreateDirectoryA((scratch / "shop").c_str(), nullptr));
  UnixLink toWindows(scratch / "win", windows);
  UnixLink toRoot(scratch / "root", TextLeft(windows, 3));
  UnixLink toAppData(scratch / "roaming", appData);
  UnixLink toProgramFiles(scratch / "programs", programFiles);  // a target with a space
  UnixLink toLink(scratch / "chain", scratch / "win");
  UnixLink toShop(scratch / "shoplink", scratch / "shop");
  for (const UnixLink* link : {&toWindows, &toRoot, &toAppData, &toProgramFiles, &toLink, &toShop}) {
    ASSERT_TRUE(link->Made());
  }
  CheckRows({
      {scratch / "win", true},
      {scratch / "win\\", true},
      {Upper(scratch / "WIN"), true},
      {scratch / "win\\system32", true},
      {"\\\\?\\" + scratch / "win", true},
      {Slashes(scratch / "win"), true},
      {scratch / "win.", true},
      {scratch / "shop\\..\\win", true},
      {scratch / "root", true},
      {scratch / "roaming", true},
      {scratch / "programs", true},
      {scratch / "chain", true},
      {scratch / "roaming\\tvplnrtl", false},
      {scratch / "shoplink", false},
      {scratch / "shop", false},
      {scratch.Path(), false},
  });
}

// Something there whose final path cannot be told is refused: here a link that leads to
// itself, which Windows cannot open.
TEST(IsProtectedFolder, AFolderWhoseFinalPathCannotBeToldIsRefused) {
  if (!RunsUnderWine()) GTEST_SKIP() << "the links are made on Wine's Linux side";
  ScratchFolder scratch("loop");
  UnixLink loop(scratch / "loop", scratch / "loop");
  ASSERT_TRUE(loop.Made());
  EXPECT_TRUE(IsProtectedFolder(scratch / "loop"));
  EXPECT_TRUE(IsProtectedFolder(scratch / "loop\\"));
  EXPECT_TRUE(IsProtectedFolder(scratch / "loop\\inside"));
}

// Folders to be made: judged by where their nearest existing folder really is, with the folders
// still to be made below it. Nothing of them is made by the judgement.
TEST(IsProtectedNewFolder, NewFoldersInsideTheWindowsFolderOnlyAreRefused) {
  ScratchFolder scratch("protected_new");
  char windows[MAX_PATH] = {};
  ASSERT_GT(::GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  const Text programFiles = TextReplaceAll(Text(windows), "windows", "Program Files");
  const struct {
    Text path;
    bool isProtected;
  } rows[] = {
      {Text(windows) + "\\NewA\\NewB", true},
      {Text(windows) + "\\system32\\NewA\\", true},
      {Slashes(windows) + "/NewA/NewB", true},
      {Text(windows) + "\\NewA\\..\\..", true},  // the drive's root
      {Text(windows), true},
      {programFiles + "\\NewA\\NewB", false},
      {scratch / "NewA\\NewB", false},
      {scratch.Path(), false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("path: " + row.path);
    EXPECT_EQ(IsProtectedNewFolder(row.path), row.isProtected);
  }
  EXPECT_FALSE(FolderExistsAt(Text(windows) + "\\NewA"));
  EXPECT_FALSE(FolderExistsAt(scratch / "NewA"));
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
      // The folder Windows opens, whatever the spelling.
      {"C:/Tools/Shop/", "c:\\tools\\shop"},
      {"\\\\?\\C:\\Tools\\Shop", "c:\\tools\\shop"},
      {"\\\\.\\c:\\Tools\\..\\Tools\\Shop", "c:\\tools\\shop"},
      {"\\??\\C:\\Tools\\Shop", "c:\\tools\\shop"},
      {"\\\\?\\UNC\\Server\\Share\\Tool", "\\\\server\\share\\tool"},
      {"\\\\Server\\D$\\Tools", "d:\\tools"},
      {"\\\\Server\\d$", "d:"},
      {"C:\\Tools.\\Shop \\", "c:\\tools\\shop"},
      {"C:\\Tools\\Shop. . ", "c:\\tools\\shop"},
      {"C:\\Tools\\Shop:x", "c:\\tools\\shop"},
      {"C:\\Tools\\Shop::$INDEX_ALLOCATION\\", "c:\\tools\\shop"},
      {"C:\\Tools\\Shop\\old\\.. ", "c:\\tools\\shop"},
      {"C:", "c:"},
      {"\\\\?\\D:", "d:"},
  };
  for (const NormRow& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(NormalizeFolderPath(row.path), Text(row.normalized));
  }
}

}  // namespace

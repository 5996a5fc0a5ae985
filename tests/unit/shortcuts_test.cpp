// Shortcut files written through the script host's shell object and through the shell link
// object, into the test prefix's real desktop and Start menu folders, read back through the
// shell link object as Windows reads them.
#include "installer/shortcuts.h"

#include <ole2.h>
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "base/handles.h"
#include "base/wide_text.h"
#include "common/scratch_folder.h"
#include "common/unix_link.h"
#include "installer/globals.h"
#include "installer/support/special_folders.h"
#include "runtime/files.h"
#include "runtime/shell.h"

namespace {

struct LinkContents {
  bool loaded = false;
  Text target;
  Text workingFolder;
  Text description;
  Text arguments;
  Text iconFile;
  int iconIndex = -1;
  int showCommand = -1;
};

LinkContents ReadLink(const Text& path) {
  LinkContents contents;
  ComPtr<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())))
    return contents;
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid()))) return contents;
  if (FAILED(file->Load(AnsiToWide(path).c_str(), STGM_READ))) return contents;
  contents.loaded = true;
  char buffer[1024] = {};
  if (SUCCEEDED(link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH))) contents.target = buffer;
  buffer[0] = '\0';
  if (SUCCEEDED(link->GetWorkingDirectory(buffer, sizeof buffer))) contents.workingFolder = buffer;
  buffer[0] = '\0';
  if (SUCCEEDED(link->GetDescription(buffer, sizeof buffer))) contents.description = buffer;
  buffer[0] = '\0';
  if (SUCCEEDED(link->GetArguments(buffer, sizeof buffer))) contents.arguments = buffer;
  buffer[0] = '\0';
  if (SUCCEEDED(link->GetIconLocation(buffer, sizeof buffer, &contents.iconIndex))) contents.iconFile = buffer;
  // The shell link object hands back a show command other than normal, maximised or minimised
  // as normal when it loads a file; the file itself holds what was set, in the header's
  // ShowCommand field (offset 0x3C).
  Bytes bytes = RtReadFile(path);
  if (bytes.size() >= 0x40) contents.showCommand = bytes[0x3C] | (bytes[0x3D] << 8);
  return contents;
}

// The shortcut routines run on the UI thread, where the run time has initialised OLE. Every
// file a test puts on the desktop or into the Start menu is removed again.
class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    desktop_ = SpecialFolderPath(std::nullopt);
    ASSERT_FALSE(desktop_.empty());
    ASSERT_TRUE(FolderExistsAt(desktop_));
    tag_ = "TovaroUnit" + IntToText(::GetCurrentProcessId());
  }
  void TearDown() override {
    for (const Text& path : cleanup_) RemoveTree(path);
    g_installDir.clear();
    ::OleUninitialize();
  }
  // A desktop path that the test owns and that is removed at its end.
  Text OnDesktop(const Text& fileName) {
    cleanup_.push_back(desktop_ + fileName);
    RemoveTree(desktop_ + fileName);
    return desktop_ + fileName;
  }
  void RemoveAtEnd(const Text& path) { cleanup_.push_back(path); }

  Text desktop_;
  Text tag_;
  std::vector<Text> cleanup_;
};

TEST_F(ShortcutsTest, PlainNameGetsExtensionAndEveryGivenSetting) {
  const Text path = OnDesktop(tag_ + ".lnk");
  Text name = tag_;
  ASSERT_TRUE(CreateShellShortcut(name, "C:\\app\\run.exe", Text("--fast"), std::nullopt, 3,
                                  Text("a tool"), std::nullopt));
  EXPECT_EQ(name, path);
  LinkContents link = ReadLink(path);
  ASSERT_TRUE(link.loaded);
  EXPECT_EQ(link.target, "C:\\app\\run.exe");
  EXPECT_EQ(link.workingFolder, "C:\\app\\");
  EXPECT_EQ(link.description, "a tool");
  EXPECT_EQ(link.arguments, "--fast");
  EXPECT_EQ(link.iconFile, "C:\\app\\run.exe");
  EXPECT_EQ(link.iconIndex, 0);
  EXPECT_EQ(link.showCommand, SW_SHOWMAXIMIZED);  // window style 3
}

TEST_F(ShortcutsTest, NameGivenAsPathUsesItsFileTitle) {
  const Text path = OnDesktop(tag_ + "Tool.lnk");
  Text name = "D:\\kit\\" + tag_ + "Tool.exe";
  ASSERT_TRUE(CreateShellShortcut(name, "C:\\app\\run.exe", std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt));
  EXPECT_EQ(name, path);
  EXPECT_TRUE(FileExistsAt(path));
  EXPECT_FALSE(FileExistsAt(desktop_ + tag_ + "Tool.exe.lnk"));
}

TEST_F(ShortcutsTest, NameHoldingLnkInAnyCaseGetsNoSecondExtension) {
  const Text path = OnDesktop(tag_ + ".LNK");
  OnDesktop(tag_ + ".LNK.lnk");
  Text name = tag_ + ".LNK";
  ASSERT_TRUE(CreateShellShortcut(name, "C:\\app\\run.exe", std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt));
  EXPECT_EQ(name, path);
  EXPECT_TRUE(ReadLink(path).loaded);
  EXPECT_FALSE(FileExistsAt(desktop_ + tag_ + ".LNK.lnk"));
}

TEST_F(ShortcutsTest, TargetWithoutFolderRemovesOldShortcutAndWritesNone) {
  const Text path = OnDesktop(tag_ + ".lnk");
  ASSERT_TRUE(WriteWholeFile(path, Bytes{'o', 'l', 'd'}));
  Text name = tag_;
  EXPECT_FALSE(CreateShellShortcut(name, "run.exe", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt));
  EXPECT_FALSE(FileExistsAt(path));
  EXPECT_FALSE(CreateShellShortcut(name = tag_, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt));
  EXPECT_FALSE(FileExistsAt(path));
}

TEST_F(ShortcutsTest, ExistingShortcutIsReplaced) {
  const Text path = OnDesktop(tag_ + ".lnk");
  ASSERT_TRUE(WriteWholeFile(path, Bytes{'o', 'l', 'd'}));
  ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  Text name = tag_;
  ASSERT_TRUE(CreateShellShortcut(name, "C:\\app\\run.exe", std::nullopt, std::nullopt, std::nullopt,
                                  Text("new"), std::nullopt));
  LinkContents link = ReadLink(path);
  ASSERT_TRUE(link.loaded);
  EXPECT_EQ(link.description, "new");
}

// The icon: the given one, even when empty; else the target's first icon when the target has an
// extension, else the shell's generic one.
TEST_F(ShortcutsTest, IconLocationChoice) {
  struct Row {
    const char* target;
    std::optional<Text> icon;
    const char* iconFile;
    int iconIndex;
  };
  const Row rows[] = {
      {"C:\\app\\run.exe", std::nullopt, "C:\\app\\run.exe", 0},
      {"C:\\app\\runner", std::nullopt, "SHELL32.dll", 4},
      {"C:\\app.d\\runner", std::nullopt, "SHELL32.dll", 4},
      {"C:\\app\\run.exe", Text("C:\\icons\\tool.ico,3"), "C:\\icons\\tool.ico", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    const Text path = OnDesktop(tag_ + ".lnk");
    Text name = tag_;
    ASSERT_TRUE(CreateShellShortcut(name, row.target, std::nullopt, row.icon, std::nullopt, std::nullopt,
                                    std::nullopt));
    LinkContents link = ReadLink(path);
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(link.iconFile, row.iconFile);
    EXPECT_EQ(link.iconIndex, row.iconIndex);
  }
}

// Two backslashes in a row, as the install folder's joined paths hold them: the working folder
// keeps both; the shell link object itself gives the target back with one.
TEST_F(ShortcutsTest, DoubledBackslashWorkingFolderIsKept) {
  const Text path = OnDesktop(tag_ + ".lnk");
  Text name = tag_;
  ASSERT_TRUE(CreateShellShortcut(name, "C:\\app\\\\run.exe", std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt));
  LinkContents link = ReadLink(path);
  ASSERT_TRUE(link.loaded);
  EXPECT_EQ(link.workingFolder, "C:\\app\\\\");
  EXPECT_EQ(link.target, "C:\\app\\run.exe");
}

TEST_F(ShortcutsTest, DesktopShortcutToTheLauncher) {
  const Text path = OnDesktop("TovarozoPlenora工具.lnk");
  ASSERT_TRUE(WriteWholeFile(path, Bytes{'o', 'l', 'd'}));
  g_installDir = "C:\\x\\Shop\\";
  CreateDesktopShortcut();
  LinkContents link = ReadLink(path);
  ASSERT_TRUE(link.loaded);
  EXPECT_EQ(link.target, "C:\\x\\Shop\\inplnrtl.exe");
  EXPECT_EQ(link.workingFolder, "C:\\x\\Shop\\\\");
  EXPECT_EQ(link.description, "TovarozoPlenora工具，让装修更简单");
  EXPECT_EQ(link.arguments, "");
  EXPECT_EQ(link.iconFile, "C:\\x\\Shop\\\\inplnrtl.exe");
  EXPECT_EQ(link.iconIndex, 0);
  EXPECT_EQ(link.showCommand, 0);  // window style 0
}

TEST_F(ShortcutsTest, ShellShortcutWrittenAndReadBack) {
  ScratchFolder scratch("lnk");
  const Text description = "工具的说明";
  const Text arguments = "/quiet";
  const Text working = "C:\\work\\";
  ASSERT_TRUE(ShellCreateShortcut(scratch / "full.lnk", "C:\\app\\run.exe", &description, &arguments, &working));
  LinkContents full = ReadLink(scratch / "full.lnk");
  ASSERT_TRUE(full.loaded);
  EXPECT_EQ(full.target, "C:\\app\\run.exe");
  EXPECT_EQ(full.description, description);
  EXPECT_EQ(full.arguments, arguments);
  EXPECT_EQ(full.workingFolder, working);
  EXPECT_EQ(full.showCommand, SW_SHOW);

  ASSERT_TRUE(ShellCreateShortcut(scratch / "bare.lnk", "C:\\app\\run.exe"));
  LinkContents bare = ReadLink(scratch / "bare.lnk");
  ASSERT_TRUE(bare.loaded);
  EXPECT_EQ(bare.description, "");
  EXPECT_EQ(bare.arguments, "");
  EXPECT_EQ(bare.workingFolder, "");
  EXPECT_EQ(bare.showCommand, SW_SHOW);
}

// ".lnk" is added only to a path without any ".", wherever it stands.
TEST_F(ShortcutsTest, ShellShortcutExtensionOnlyWhenPathHasNoDot) {
  ScratchFolder scratch("lnk");
  ASSERT_TRUE(::CreateDirectoryA((scratch / "dotted.d").c_str(), nullptr));
  ASSERT_TRUE(ShellCreateShortcut(scratch / "plain", "C:\\app\\run.exe"));
  ASSERT_TRUE(ShellCreateShortcut(scratch / "named.link", "C:\\app\\run.exe"));
  ASSERT_TRUE(ShellCreateShortcut(scratch / "dotted.d\\inner", "C:\\app\\run.exe"));
  if (TextContains(scratch.Path(), ".")) GTEST_SKIP() << "the scratch folder's path holds a dot";
  EXPECT_EQ(FolderNames(scratch.Path()), (std::vector<Text>{"dotted.d", "named.link", "plain.lnk"}));
  EXPECT_EQ(FolderNames(scratch / "dotted.d"), std::vector<Text>{"inner"});
}

TEST_F(ShortcutsTest, ShellShortcutCreatesNoFolder) {
  ScratchFolder scratch("lnk");
  EXPECT_FALSE(ShellCreateShortcut(scratch / "missing\\tool.lnk", "C:\\app\\run.exe"));
  EXPECT_FALSE(FolderExistsAt(scratch / "missing"));
}

class StartMenuTest : public ShortcutsTest {
 protected:
  void SetUp() override {
    ShortcutsTest::SetUp();
    startMenu_ = ShellSpecialFolder(5);
    ASSERT_FALSE(startMenu_.empty());
    ASSERT_TRUE(FolderExistsAt(startMenu_));
    brand_ = startMenu_ + "Tovaro";
    RemoveTree(brand_);
    RemoveAtEnd(brand_);
    g_installDir = "C:\\x\\Shop\\";
  }
  void ExpectBothShortcuts() {
    LinkContents tool = ReadLink(brand_ + "\\TovarozoPlenora工具.lnk");
    ASSERT_TRUE(tool.loaded);
    EXPECT_EQ(tool.target, "C:\\x\\Shop\\inplnrtl.exe");
    EXPECT_EQ(tool.description, "TovarozoPlenora工具，让装修更简单");
    EXPECT_EQ(tool.showCommand, SW_SHOW);
    EXPECT_EQ(tool.workingFolder, "");
    LinkContents uninstall = ReadLink(brand_ + "\\卸载zoPlenora工具.lnk");
    ASSERT_TRUE(uninstall.loaded);
    EXPECT_EQ(uninstall.target, "C:\\x\\Shop\\Uninstall.exe");
    EXPECT_EQ(uninstall.description, "TovarozoPlenora卸载程序");
    EXPECT_EQ(uninstall.showCommand, SW_SHOW);
  }

  Text startMenu_;
  Text brand_;
};

TEST_F(StartMenuTest, MissingBrandFolderIsCreated) {
  CreateStartMenuShortcuts();
  ASSERT_TRUE(FolderExistsAt(brand_));
  EXPECT_EQ(FolderNames(brand_), (std::vector<Text>{"TovarozoPlenora工具.lnk", "卸载zoPlenora工具.lnk"}));
  ExpectBothShortcuts();
}

// Done in the pause before the shortcuts: it writes no shortcut and no folder, and the
// shortcuts made after it come out as ever.
TEST_F(StartMenuTest, PreparingWritesNothingAndTheShortcutsAfterItAreWhole) {
  const Text desktopShortcut = OnDesktop("TovarozoPlenora工具.lnk");
  PrepareShortcuts();
  EXPECT_FALSE(FolderExistsAt(brand_));
  EXPECT_FALSE(FileExistsAt(desktopShortcut));

  CreateStartMenuShortcuts();
  ExpectBothShortcuts();
  CreateDesktopShortcut();
  LinkContents desktop = ReadLink(desktopShortcut);
  ASSERT_TRUE(desktop.loaded);
  EXPECT_EQ(desktop.target, "C:\\x\\Shop\\inplnrtl.exe");
}

TEST_F(StartMenuTest, ExistingBrandFolderKeepsItsOtherContents) {
  ASSERT_TRUE(::CreateDirectoryA(brand_.c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(brand_ + "\\readme.txt", Bytes{'k', 'e', 'e', 'p'}));
  ASSERT_TRUE(::CreateDirectoryA((brand_ + "\\more").c_str(), nullptr));
  CreateStartMenuShortcuts();
  EXPECT_EQ(FolderNames(brand_),
            (std::vector<Text>{"TovarozoPlenora工具.lnk", "more", "readme.txt", "卸载zoPlenora工具.lnk"}));
  ExpectBothShortcuts();
}

// Someone who may write into the Start menu or onto the desktop put links under the shortcuts'
// names, leading to files of someone else's, or nowhere: each shortcut takes its name as a name,
// and every file a link led to keeps its content (none is made where a link led nowhere).
TEST_F(StartMenuTest, LinksUnderTheShortcutNamesAreReplacedAsNames) {
  if (!RunsUnderWine()) GTEST_SKIP() << "the links are made on Wine's Linux side";
  ScratchFolder outside("shortcut_targets");
  const Bytes kept{'k', 'e', 'e', 'p'};
  for (const char* name : {"tool.dat", "uninstall.dat", "desktop.dat"}) {
    ASSERT_TRUE(WriteWholeFile(outside / name, kept));
  }
  ASSERT_TRUE(::CreateDirectoryA(brand_.c_str(), nullptr));
  const Text desktopShortcut = OnDesktop("TovarozoPlenora工具.lnk");
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "links leading nowhere" : "links to files");
    const Text prefix = dangling ? "gone-" : "";
    for (const char* name : {"tool.dat", "uninstall.dat", "desktop.dat"}) {
      if (dangling) ASSERT_TRUE(WriteWholeFile(outside / (prefix + name), kept));
    }
    UnixLink tool(brand_ + "\\TovarozoPlenora工具.lnk", outside / (prefix + "tool.dat"));
    UnixLink uninstall(brand_ + "\\卸载zoPlenora工具.lnk", outside / (prefix + "uninstall.dat"));
    UnixLink desktop(desktopShortcut, outside / (prefix + "desktop.dat"));
    for (const UnixLink* link : {&tool, &uninstall, &desktop}) ASSERT_TRUE(link->Made());
    for (const char* name : {"tool.dat", "uninstall.dat", "desktop.dat"}) {
      if (dangling) ASSERT_TRUE(::DeleteFileA((outside / (prefix + name)).c_str()));  // the links lead nowhere now
    }

    CreateStartMenuShortcuts();
    CreateDesktopShortcut();

    ExpectBothShortcuts();
    EXPECT_TRUE(ReadLink(desktopShortcut).loaded);
    EXPECT_EQ(FolderNames(outside.Path()), (std::vector<Text>{"desktop.dat", "tool.dat", "uninstall.dat"}));
    for (const char* name : {"tool.dat", "uninstall.dat", "desktop.dat"}) {
      EXPECT_EQ(RtReadFile(outside / name), kept) << name;
    }
  }
}

}  // namespace

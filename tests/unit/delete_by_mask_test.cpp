// Deleting old program files by mask through the system's file system object, in real folders.
#include "installer/support/delete_by_mask.h"

#include <ole2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "common/scratch_folder.h"
#include "common/unix_link.h"
#include "installer/support/held_folder.h"
#include "runtime/files.h"

namespace {

// The install click runs on the UI thread, where the run time has initialised OLE.
class DeleteByMaskTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr))); }
  void TearDown() override { ::OleUninitialize(); }

  static void Make(const Text& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    ASSERT_TRUE(WriteWholeFile(path, Bytes{'o', 'l', 'd'})) << path;
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), attributes)) << path;
  }
};

// The folder held as the install click holds it, then cleaned by each mask in turn.
bool DeleteByMasks(const Text& folder, std::initializer_list<const char*> masks) {
  HeldFolder held;
  if (!held.Hold(folder)) return false;
  bool stayed = true;
  for (const char* mask : masks) stayed = DeleteFilesByMask(held, mask) && stayed;
  return stayed;
}

TEST_F(DeleteByMaskTest, DeletesMatchingFilesWhateverTheirAttributes) {
  ScratchFolder scratch("mask");
  Make(scratch / "plain.exe");
  Make(scratch / "readonly.exe", FILE_ATTRIBUTE_READONLY);
  Make(scratch / "hidden.EXE", FILE_ATTRIBUTE_HIDDEN);
  Make(scratch / "both.dll", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  Make(scratch / "system.dll", FILE_ATTRIBUTE_SYSTEM);
  Make(scratch / "keep.txt", FILE_ATTRIBUTE_READONLY);
  Make(scratch / "keep.exe.txt");
  Make(scratch / "keep.epk");
  ASSERT_TRUE(::CreateDirectoryA((scratch / "sub").c_str(), nullptr));
  Make(scratch / "sub\\inner.exe");
  ASSERT_TRUE(::CreateDirectoryA((scratch / "folder.exe").c_str(), nullptr));

  EXPECT_TRUE(DeleteByMasks(scratch.Path(), {"*.exe", "*.dll"}));

  EXPECT_EQ(FolderNames(scratch.Path()),
            (std::vector<Text>{"folder.exe", "keep.epk", "keep.exe.txt", "keep.txt", "sub"}));
  EXPECT_TRUE(FileExistsAt(scratch / "sub\\inner.exe"));
}

// Done in the pause before the deletions: nothing goes until they run.
TEST_F(DeleteByMaskTest, PreparingDeletesNothing) {
  ScratchFolder scratch("mask");
  Make(scratch / "old.exe");
  Make(scratch / "old.dll", FILE_ATTRIBUTE_READONLY);
  PrepareMaskDeletion();
  EXPECT_EQ(FolderNames(scratch.Path()), (std::vector<Text>{"old.dll", "old.exe"}));

  EXPECT_TRUE(DeleteByMasks(scratch.Path(), {"*.exe"}));
  EXPECT_EQ(FolderNames(scratch.Path()), (std::vector<Text>{"old.dll"}));
}

// The folder above the held one renamed away between two names, and a folder of someone else's
// put under the name, as a program may do whom Windows refuses to rename the held folder itself:
// nothing of that folder goes, and the cleaning ends there.
TEST_F(DeleteByMaskTest, NothingMoreGoesOnceTheFolderNameLeadsElsewhere) {
  ScratchFolder scratch("mask");
  const Text parent = scratch / "parent";
  const Text tool = parent + "\\tool";
  ASSERT_TRUE(::CreateDirectoryA(parent.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(tool.c_str(), nullptr));
  Make(tool + "\\a.exe");
  Make(tool + "\\b.dll");
  HeldFolder held;
  ASSERT_TRUE(held.Hold(tool));
  EXPECT_TRUE(DeleteFilesByMask(held, "*.exe"));
  ASSERT_TRUE(::MoveFileA(parent.c_str(), (scratch / "away").c_str()));
  ASSERT_TRUE(::CreateDirectoryA(parent.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(tool.c_str(), nullptr));
  Make(tool + "\\canary.dll");
  Make(tool + "\\canary.exe");

  EXPECT_FALSE(DeleteFilesByMask(held, "*.dll"));
  EXPECT_FALSE(DeleteFilesByMask(held, "*.exe"));

  EXPECT_EQ(FolderNames(tool), (std::vector<Text>{"canary.dll", "canary.exe"}));
  EXPECT_EQ(FolderNames(scratch / "away\\tool"), std::vector<Text>{"b.dll"});
  ASSERT_TRUE(::MoveFileA(parent.c_str(), (scratch / "back").c_str()));
  ASSERT_TRUE(::MoveFileA((scratch / "away").c_str(), parent.c_str()));
  EXPECT_FALSE(DeleteFilesByMask(held, "*.dll"));  // a name swapped back is not trusted again
  EXPECT_EQ(FolderNames(tool), std::vector<Text>{"b.dll"});
}

TEST_F(DeleteByMaskTest, EmptyMaskDeletesEveryFileButNoFolder) {
  ScratchFolder scratch("mask");
  Make(scratch / "a.exe");
  Make(scratch / "b.txt", FILE_ATTRIBUTE_READONLY);
  Make(scratch / "noextension");
  ASSERT_TRUE(::CreateDirectoryA((scratch / "sub").c_str(), nullptr));
  Make(scratch / "sub\\c.txt");

  EXPECT_TRUE(DeleteByMasks(scratch.Path() + "\\", {""}));

  EXPECT_EQ(FolderNames(scratch.Path()), std::vector<Text>{"sub"});
  EXPECT_EQ(FolderNames(scratch / "sub"), std::vector<Text>{"c.txt"});
}

// Links someone else placed in the install folder under the names of old program files go as
// links: the files they lead to, read-only ones too, keep their bytes, and a folder link is no
// file. Under Wine a deletion by name would delete the files the links lead to.
TEST_F(DeleteByMaskTest, LinksUnderMatchingNamesGoAsLinks) {
  if (!RunsUnderWine()) GTEST_SKIP() << "the links are made on Wine's Linux side";
  ScratchFolder scratch("mask");
  ScratchFolder outside("mask_outside");
  Make(outside / "notepad.exe");
  Make(outside / "readonly.dll", FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(::CreateDirectoryA((outside / "tools").c_str(), nullptr));
  Make(outside / "tools\\inner.exe");
  Make(scratch / "old.exe", FILE_ATTRIBUTE_READONLY);
  Make(scratch / "keep.txt");
  UnixLink exe(scratch / "plnrmain.exe", outside / "notepad.exe");
  UnixLink readOnly(scratch / "other.DLL", outside / "readonly.dll");
  UnixLink folder(scratch / "tools.exe", outside / "tools");
  for (const UnixLink* link : {&exe, &readOnly, &folder}) ASSERT_TRUE(link->Made());

  EXPECT_TRUE(DeleteByMasks(scratch.Path(), {"*.exe", "*.dll"}));

  EXPECT_EQ(FolderNames(outside.Path()), (std::vector<Text>{"notepad.exe", "readonly.dll", "tools"}));
  for (const char* name : {"notepad.exe", "readonly.dll"}) {
    EXPECT_EQ(RtReadFile(outside / name), (Bytes{'o', 'l', 'd'})) << name;
  }
  EXPECT_NE(::GetFileAttributesA((outside / "readonly.dll").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(FolderNames(outside / "tools"), std::vector<Text>{"inner.exe"});
  EXPECT_EQ(FolderNames(scratch.Path()), (std::vector<Text>{"keep.txt", "tools.exe"}));
}

TEST_F(DeleteByMaskTest, NoMatchIsNoError) {
  ScratchFolder scratch("mask");
  Make(scratch / "keep.txt");
  EXPECT_TRUE(DeleteByMasks(scratch.Path(), {"*.fnr"}));
  EXPECT_EQ(FolderNames(scratch.Path()), std::vector<Text>{"keep.txt"});
}

// The install folder's text as the install click leaves it: the default folder holds two
// backslashes in a row, and the cleaning still reaches the files in it.
TEST_F(DeleteByMaskTest, DoubledBackslashInFolderStillReachesTheFolder) {
  ScratchFolder scratch("mask");
  ASSERT_TRUE(::CreateDirectoryA((scratch / "tool").c_str(), nullptr));
  Make(scratch / "tool\\a.exe", FILE_ATTRIBUTE_READONLY);
  Make(scratch / "tool\\b.txt");
  EXPECT_TRUE(DeleteByMasks(scratch.Path() + "\\\\tool\\", {"*.exe"}));
  EXPECT_EQ(FolderNames(scratch / "tool"), std::vector<Text>{"b.txt"});
}

// A folder whose name ends in a GBK character with the trail byte 5C (B0 5C) does not end in a
// backslash: it gets one, and the files cleaned are its own, never its parent's.
TEST_F(DeleteByMaskTest, TrailByteBackslashIsNoSeparator) {
  ScratchFolder scratch("mask");
  const Text inner = scratch / "tool\xB0\x5C";
  ASSERT_TRUE(::CreateDirectoryA(inner.c_str(), nullptr));
  Make(inner + "\\a.exe");
  Make(scratch / "tool\xB0\x5C" "parent.exe");  // what "folder + mask" would hit without the "\"
  Make(scratch / "parent.exe");

  EXPECT_TRUE(DeleteByMasks(inner, {"*.exe"}));

  EXPECT_TRUE(FolderNames(inner).empty());
  EXPECT_TRUE(FileExistsAt(scratch / "parent.exe"));
  EXPECT_TRUE(FileExistsAt(scratch / "tool\xB0\x5C" "parent.exe"));
}

}  // namespace

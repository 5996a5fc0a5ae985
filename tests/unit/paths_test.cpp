// The shared path routines against real folders of the test prefix.
#include "installer/support/held_folder.h"
#include "installer/support/paths.h"
#include "runtime/path_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "common/unix_link.h"

namespace {

TEST(PathEnds, FinalBackslashAddedAndStripped) {
  struct Case {
    Text path;
    Text withFinal;
    Text withoutFinal;
  };
  // "\xB9\x5C" is one GBK character whose trail byte is 5C: it is no "\".
  const Case cases[] = {
      {"C:\\x", "C:\\x\\", "C:\\x"},
      {"C:\\x\\", "C:\\x\\", "C:\\x"},
      {"C:\\x\\\\", "C:\\x\\\\", "C:\\x"},
      {"C:\\\xB9\x5C", "C:\\\xB9\x5C\\", "C:\\\xB9\x5C"},
      {"", "\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WithFinalBackslash(c.path), c.withFinal);
    EXPECT_EQ(WithoutFinalBackslashes(c.path), c.withoutFinal);
  }
}

TEST(PathFolder, EverythingUpToTheLastBackslash) {
  struct Case {
    Text path;
    Text folder;
  };
  const Case cases[] = {
      {"C:\\a\\b.exe", "C:\\a\\"},
      {"C:\\b.exe", "C:\\"},
      {"C:\\a\\", "C:\\a\\"},
      {"\\\\server\\share\\b.exe", "\\\\server\\share\\"},
      {"C:\\a\\\xB9\x5C", "C:\\a\\"},  // the 5C of a GBK character is no "\"
      {"b.exe", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathFolder(c.path), c.folder);
  }
}

TEST(Folders, MissingLevelsAreMadeAndTheVariableEndsInABackslash) {
  ScratchFolder scratch("paths");
  Text deep = scratch / "a\\b\\c";
  EXPECT_FALSE(IsExistingDirectory(deep));
  EnsureDirectoryExists(deep);
  EXPECT_EQ(deep, scratch / "a\\b\\c\\");
  EXPECT_TRUE(IsExistingDirectory(deep));
  EXPECT_TRUE(FolderExistsAt(scratch / "a\\b\\c"));
}

// The folder maker held loaded from the pause before: folders are made while it is held and
// after it has gone.
TEST(Folders, MadeWhileTheMakerIsHeldAndAfter) {
  ScratchFolder scratch("paths");
  Text first = scratch / "held\\inner";
  Text second = scratch / "after\\inner";
  {
    FolderMakerHeld maker;
    EnsureDirectoryExists(first);
  }
  EnsureDirectoryExists(second);
  EXPECT_TRUE(IsExistingDirectory(first));
  EXPECT_TRUE(IsExistingDirectory(second));
}

TEST(Folders, AFileIsNoDirectory) {
  ScratchFolder scratch("paths");
  const Text file = scratch / "f.txt";
  ASSERT_TRUE(WriteWholeFile(file, Bytes{'x'}));
  EXPECT_FALSE(IsExistingDirectory(file));
  EXPECT_TRUE(IsExistingDirectory(scratch.Path()));
}

TEST(FullPath, RelativePartsAreResolved) {
  EXPECT_EQ(FullPath("C:\\x\\.\\y\\..\\z"), "C:\\x\\z");
  EXPECT_EQ(FullPath("C:\\x\\..\\.."), "C:\\");
  EXPECT_EQ(FullPath(""), "");
  // Longer than MAX_PATH: the UTF-16 call takes it where the ANSI one would refuse it.
  const Text deep = "C:\\" + Text(150, 'a') + "\\\xD6\xD0" + Text(150, 'b');
  EXPECT_EQ(FullPath(deep + "\\c\\.."), deep);
}

// The install folder, held from its judgement: nobody may rename it meanwhile, and a name that
// leads elsewhere afterwards (its folder above renamed, which Wine lets a program do, and a
// folder or a link put in its place) is told apart from the folder held.
TEST(HeldFolder, TellsWhetherTheNameStillLeadsToTheFolderHeld) {
  ScratchFolder scratch("held");
  const Text base = scratch / "base";
  const Text shop = base + "\\shop";
  ASSERT_TRUE(::CreateDirectoryA(base.c_str(), nullptr) && ::CreateDirectoryA(shop.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((scratch / "other").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(scratch / "file.txt", Bytes{'x'}));

  HeldFolder held;
  EXPECT_FALSE(held.StillLeadsHere(shop));  // nothing held yet
  EXPECT_FALSE(held.Hold(scratch / "file.txt"));
  EXPECT_FALSE(held.Hold(scratch / "missing"));
  ASSERT_TRUE(held.Hold(shop));
  EXPECT_TRUE(held.StillLeadsHere(shop));
  EXPECT_TRUE(held.StillLeadsHere(shop + "\\"));
  EXPECT_TRUE(held.StillLeadsHere(TextToUpper(scratch / "BASE\\.\\SHOP")));
  EXPECT_FALSE(held.StillLeadsHere(scratch / "other"));
  EXPECT_FALSE(held.StillLeadsHere(scratch / "file.txt"));
  EXPECT_FALSE(::MoveFileA(shop.c_str(), (base + "\\away").c_str()));
  EXPECT_FALSE(::RemoveDirectoryA(shop.c_str()));
  EXPECT_TRUE(FolderExistsAt(shop));

  if (!::MoveFileA(base.c_str(), (scratch / "base-away").c_str())) return;  // Windows refuses it
  EXPECT_FALSE(held.StillLeadsHere(shop));
  ASSERT_TRUE(::CreateDirectoryA(base.c_str(), nullptr) && ::CreateDirectoryA(shop.c_str(), nullptr));
  EXPECT_FALSE(held.StillLeadsHere(shop));
  ASSERT_TRUE(::RemoveDirectoryA(shop.c_str()));
  if (!RunsUnderWine()) return;
  {
    UnixLink toOther(shop, scratch / "other");
    ASSERT_TRUE(toOther.Made());
    EXPECT_FALSE(held.StillLeadsHere(shop));
  }
  UnixLink toHeld(shop, scratch / "base-away\\shop");  // a link to the folder held is that folder
  ASSERT_TRUE(toHeld.Made());
  EXPECT_TRUE(held.StillLeadsHere(shop));
  held.Release();
  EXPECT_FALSE(held.StillLeadsHere(shop));
}

TEST(OwnProgramPath, NamesThisRunningProgram) {
  const Text path = OwnProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(FileExistsAt(path));
  EXPECT_EQ(WithoutFinalBackslashes(path), path);
  EXPECT_NE(path.find("paths_test.exe"), Text::npos);
}

}  // namespace

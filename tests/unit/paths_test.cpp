// The shared path routines against real folders of the test prefix.
#include "installer/support/held_folder.h"
#include "installer/support/paths.h"
#include "runtime/folders.h"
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

TEST(FileParts, TitleAndExtension) {
  struct Case { Text path, title, titleWithExtension, extension; };
  const Case cases[] = {
      {"C:\\dist\\pack.tar.gz", "pack.tar", "pack.tar.gz", ".gz"},
      {"C:\\dist\\readme", "readme", "readme", ""},
      {"C:\\dist\\.profile", "", ".profile", ".profile"},
      {"C:\\dist.old\\readme", "readme", "readme", ""},
      {"setup.EXE", "setup", "setup.EXE", ".EXE"},
      {"", "", "", ""},
      {"C:\\文件\\说明.txt", "说明", "说明.txt", ".txt"},
      {"C:\\dir\\癨.txt", "癨", "癨.txt", ".txt"},      // 癨 ends in the byte of "\"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileTitle(c.path, std::nullopt), c.title) << c.path;
    EXPECT_EQ(FileTitle(c.path, false), c.title) << c.path;
    EXPECT_EQ(FileTitle(c.path, true), c.titleWithExtension) << c.path;
    EXPECT_EQ(FileExtension(c.path), c.extension) << c.path;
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

// Whether the whole path is a folder at the end is reported; "/" separates levels like "\", and
// a GBK character whose trail byte is 5C ends a level name without being taken for a "\".
TEST(Folders, MakeFolderLevelsReportsWhetherTheWholePathIsAFolder) {
  ScratchFolder scratch("paths");
  ASSERT_TRUE(WriteWholeFile(scratch / "f.txt", Bytes{'x'}));
  struct Case {
    Text folder;
    bool made;
    Text madeAt;  // where the folder shows afterwards, when made
  };
  const Case cases[] = {
      {scratch / "one\\two", true, scratch / "one\\two"},
      {scratch / "one\\two\\", true, scratch / "one\\two"},  // already there
      {scratch / "slash/a/b/", true, scratch / "slash\\a\\b"},
      {scratch / "\xB9\x5C\\inner\xB9\x5C", true, scratch / "\xB9\x5C\\inner\xB9\x5C"},
      {scratch / "f.txt", false, ""},
      {scratch / "f.txt\\below", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(MakeFolderLevels(c.folder), c.made);
    if (c.made) {
      EXPECT_TRUE(FolderExistsAt(c.madeAt));
    }
  }
  EXPECT_TRUE(FileExistsAt(scratch / "f.txt"));
}

// Folders are made through a folder link on the way as through any folder, as they always were:
// the install judges the folder it made by where it really is afterwards.
TEST(Folders, MadeThroughAFolderLinkAsThroughAnyFolder) {
  if (!RunsUnderWine()) GTEST_SKIP() << "links are made from the Unix side";
  ScratchFolder scratch("paths");
  ASSERT_TRUE(::CreateDirectoryA((scratch / "target").c_str(), nullptr));
  UnixLink link(scratch / "link", scratch / "target");
  ASSERT_TRUE(link.Made());
  EXPECT_TRUE(IsExistingDirectory(scratch / "link"));
  EXPECT_FALSE(IsExistingNonFolder(scratch / "link"));
  EXPECT_TRUE(MakeFolderLevels(scratch / "link\\made"));
  EXPECT_TRUE(FolderExistsAt(scratch / "target\\made"));
}

TEST(Folders, AFileIsNoDirectory) {
  ScratchFolder scratch("paths");
  const Text file = scratch / "f.txt";
  ASSERT_TRUE(WriteWholeFile(file, Bytes{'x'}));
  EXPECT_FALSE(IsExistingDirectory(file));
  EXPECT_TRUE(IsExistingDirectory(scratch.Path()));
  EXPECT_FALSE(IsExistingDirectory(scratch / "missing"));
  EXPECT_TRUE(IsExistingNonFolder(file));
  EXPECT_FALSE(IsExistingNonFolder(scratch.Path()));
  EXPECT_FALSE(IsExistingNonFolder(scratch / "missing"));
  EXPECT_FALSE(IsExistingNonFolder(""));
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

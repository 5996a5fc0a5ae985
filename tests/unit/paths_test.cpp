// The shared path routines against real folders of the test prefix.
#include "installer/support/paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"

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

TEST(Folders, MissingLevelsAreMadeAndTheVariableEndsInABackslash) {
  ScratchFolder scratch("paths");
  Text deep = scratch / "a\\b\\c";
  EXPECT_FALSE(IsExistingDirectory(deep));
  EnsureDirectoryExists(deep);
  EXPECT_EQ(deep, scratch / "a\\b\\c\\");
  EXPECT_TRUE(IsExistingDirectory(deep));
  EXPECT_TRUE(FolderExistsAt(scratch / "a\\b\\c"));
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
  EXPECT_EQ(FullPath(""), "");
}

TEST(OwnProgramPath, NamesThisRunningProgram) {
  const Text path = OwnProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(FileExistsAt(path));
  EXPECT_EQ(WithoutFinalBackslashes(path), path);
  EXPECT_NE(path.find("paths_test.exe"), Text::npos);
}

}  // namespace

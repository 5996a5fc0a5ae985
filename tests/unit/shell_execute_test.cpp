// ShellExecuteFile starts real programs through the shell: the command interpreter tells, in a
// file of its own, which folder it started in.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/scratch_folder.h"
#include "runtime/files.h"
#include "runtime/shell.h"

namespace {

// The file the started program writes, once it is there and complete (bounded wait).
Text WaitForOutput(const Text& path) {
  for (int i = 0; i < 200; ++i) {
    Text text = BytesToText(RtReadFile(path));
    if (TextContains(text, "\r\n")) return TextTrim(TextReplaceAll(text, "\r\n", ""));
    ::Sleep(50);
  }
  return Text();
}

Text CurrentFolder() {
  char buffer[MAX_PATH] = {};
  DWORD length = ::GetCurrentDirectoryA(MAX_PATH, buffer);
  return Text(buffer, length);
}

TEST(ShellExecuteFileTest, StartsWithParametersInTheGivenOrInheritedFolder) {
  ScratchFolder root("shexec");
  const Text work = root / "work";
  ASSERT_TRUE(::CreateDirectoryA(work.c_str(), nullptr));

  const Text given = "/c cd > \"" + root / "given.txt" + "\"";
  ASSERT_TRUE(ShellExecuteFile("cmd.exe", nullptr, &given, &work, SW_HIDE));
  EXPECT_EQ(TextToUpper(WaitForOutput(root / "given.txt")), TextToUpper(work));

  // No working folder: the program starts in the caller's current folder.
  const Text inherited = "/c cd > \"" + root / "inherited.txt" + "\"";
  ASSERT_TRUE(ShellExecuteFile("cmd.exe", nullptr, &inherited, nullptr, SW_HIDE));
  EXPECT_EQ(TextToUpper(WaitForOutput(root / "inherited.txt")), TextToUpper(CurrentFolder()));
}

TEST(ShellExecuteFileTest, MissingFileIsReportedAsFailure) {
  ScratchFolder root("shexec");
  EXPECT_FALSE(ShellExecuteFile(root / "no such program.exe"));
  EXPECT_FALSE(ShellExecuteFile(""));
}

}  // namespace

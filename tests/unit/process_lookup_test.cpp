// Finding and ending a running program by its file name, against real processes: copies of this
// test program, renamed, started in a scratch folder. A copy started with one of the modes below
// does that job before the tests' main runs and then ends.
#include "installer/support/process_lookup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/handles.h"
#include "common/scratch_folder.h"
#include "installer/running_app.h"
#include "installer/support/paths.h"

namespace {

const char kSleepMode[] = "--lookup-probe-sleep";
const char kCloseMode[] = "--lookup-probe-close";

// A copy started in a mode never reaches the tests. The sleeper is bounded so that a test that
// fails before ending it leaves nothing behind for long.
[[maybe_unused]] const bool kProbeModeHandled = [] {
  Text commandLine = ::GetCommandLineA();
  if (TextContains(commandLine, kSleepMode)) {
    ::Sleep(60000);
    ::ExitProcess(0);
  }
  if (TextContains(commandLine, kCloseMode)) {
    ::ExitProcess(CloseRunningApp(Text("no-such-program.exe"), std::nullopt) ? 1 : 0);
  }
  return false;
}();

// A renamed copy of this program, running in one of the modes.
class Probe {
 public:
  Probe(const ScratchFolder& folder, const Text& fileName, const char* mode) : path_(folder / fileName) {
    ::CopyFileA(OwnProgramPath().c_str(), path_.c_str(), FALSE);
    Text commandLine = "\"" + path_ + "\" " + mode;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (::CreateProcessA(path_.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &info)) {
      process_.Reset(info.hProcess);
      UniqueHandle thread(info.hThread);
      id_ = info.dwProcessId;
    }
  }
  ~Probe() {
    if (Running()) ::TerminateProcess(process_.Get(), 1);
    if (process_) ::WaitForSingleObject(process_.Get(), 5000);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  bool Started() const { return static_cast<bool>(process_); }
  DWORD Id() const { return id_; }
  bool Running() const { return process_ && ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }
  // Waits a bounded time for the end; the exit code, or -1 while it still runs.
  long EndedWith(DWORD timeoutMs) const {
    if (::WaitForSingleObject(process_.Get(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.Get(), &code);
    return static_cast<long>(code);
  }

 private:
  Text path_;
  UniqueHandle process_;
  DWORD id_ = 0;
};

// The snapshot sees a process from its creation on; still, give the loader a moment so that the
// probe is a settled process and not one that is still mapping its image.
DWORD LookUpSoon(const Text& name, bool caseSensitive) {
  ::Sleep(200);
  return FindProcessIdByName(name, caseSensitive);
}

TEST(FindProcessIdByName, FindsThisProgramByItsExactName) {
  Text path = OwnProgramPath();
  Text name = TextMid(path, TextFindReverse(path, "\\") + 1, static_cast<int>(path.size()));
  EXPECT_EQ(FindProcessIdByName(name, true), ::GetCurrentProcessId());
}

TEST(FindProcessIdByName, NoneFoundGivesZero) {
  EXPECT_EQ(FindProcessIdByName("no-such-program-anywhere.exe", false), 0u);
  EXPECT_EQ(FindProcessIdByName("", false), 0u);
}

TEST(FindProcessIdByName, ComparesNamesAsAsked) {
  ScratchFolder folder("lookup");
  Probe probe(folder, "PlnrProbeMain.exe", kSleepMode);
  ASSERT_TRUE(probe.Started());
  ::Sleep(200);

  struct Row {
    const char* sought;
    bool caseSensitive;
    bool found;
  };
  const Row rows[] = {
      {"PlnrProbeMain.exe", true, true},
      {"PlnrProbeMain.exe", false, true},
      {"plnrprobemain.exe", false, true},
      {"PLNRPROBEMAIN.EXE", false, true},
      {"plnrprobemain.exe", true, false},
      {"plnrprobemain.exe.bak", false, false},
      {"xplnrprobemain.exe", false, false},
      {"plnrprobemain", false, false},
      {"lnrprobemain.exe", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Text(row.sought) + (row.caseSensitive ? " (case-sensitive)" : ""));
    EXPECT_EQ(FindProcessIdByName(row.sought, row.caseSensitive), row.found ? probe.Id() : 0u);
  }
}

TEST(FindProcessIdByName, NamesThatOnlyResembleDoNotMatch) {
  ScratchFolder folder("lookup");
  Probe longer(folder, "plnrprobemain.exe.bak", kSleepMode);
  Probe prefixed(folder, "xplnrprobemain.exe", kSleepMode);
  ASSERT_TRUE(longer.Started());
  ASSERT_TRUE(prefixed.Started());
  EXPECT_EQ(LookUpSoon("plnrprobemain.exe", false), 0u);
  EXPECT_EQ(FindProcessIdByName("PlnrProbeMain.exe.BAK", false), longer.Id());
}

// Lower-casing leaves double-byte characters alone: B0 41 and B0 5A are characters whose trail
// bytes happen to be the letters A and Z, and folding those would name different characters.
TEST(FindProcessIdByName, DoubleByteCharactersAreNotFolded) {
  ScratchFolder folder("lookup");
  const Text name = "Probe\xB0\x41\xB0\x5A.exe";
  Probe probe(folder, name, kSleepMode);
  ASSERT_TRUE(probe.Started());
  EXPECT_EQ(LookUpSoon("probe\xB0\x41\xB0\x5A.EXE", false), probe.Id());
  EXPECT_EQ(FindProcessIdByName("probe\xB0\x61\xB0\x7A.exe", false), 0u);
}

TEST(CloseRunningApp, EndsOnlyTheFirstOfTwoCopies) {
  ScratchFolder first("lookup");
  ScratchFolder second("lookup");
  Probe one(first, "PlnrProbeMain.exe", kSleepMode);
  Probe two(second, "plnrprobemain.EXE", kSleepMode);
  ASSERT_TRUE(one.Started());
  ASSERT_TRUE(two.Started());
  const DWORD firstId = LookUpSoon("plnrprobemain.exe", false);
  ASSERT_TRUE(firstId == one.Id() || firstId == two.Id());

  EXPECT_TRUE(CloseRunningApp(Text("plnrprobemain.exe"), std::nullopt));

  const Probe& ended = firstId == one.Id() ? one : two;
  const Probe& spared = firstId == one.Id() ? two : one;
  EXPECT_EQ(ended.EndedWith(5000), 0);  // terminated with exit code 0
  ::Sleep(200);
  EXPECT_TRUE(spared.Running());
  EXPECT_EQ(FindProcessIdByName("plnrprobemain.exe", false), spared.Id());
}

TEST(CloseRunningApp, CaseSensitiveLookupLeavesOtherSpellingsRunning) {
  ScratchFolder folder("lookup");
  Probe probe(folder, "PlnrProbeMain.exe", kSleepMode);
  ASSERT_TRUE(probe.Started());
  ::Sleep(200);
  EXPECT_FALSE(CloseRunningApp(Text("plnrprobemain.exe"), true));
  EXPECT_TRUE(probe.Running());
}

TEST(CloseRunningApp, NothingToEndGivesFalse) {
  EXPECT_FALSE(CloseRunningApp(Text("no-such-program-anywhere.exe"), std::nullopt));
}

// Without a name the setup looks for its own file name, and finds itself first of all: it must
// not end itself.
TEST(CloseRunningApp, NeverEndsItsOwnProcess) {
  EXPECT_FALSE(CloseRunningApp(std::nullopt, std::nullopt));
  EXPECT_FALSE(CloseRunningApp(std::nullopt, true));
}

// The flag file for the maker's other product: written, hidden, next to a program whose file name
// holds the marker in lower case, and only then.
TEST(CloseRunningApp, MarkerInOwnNameWritesHiddenFlagFile) {
  struct Row {
    const char* programName;
    bool writesFlag;
  };
  const Row rows[] = {
      {"tovrohelp_setup.exe", true},
      {"setup-tovrohelp.exe", true},
      {"TOVROHELP_setup.exe", false},
      {"Tovrohelp_setup.exe", false},
      {"tovro_help_setup.exe", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.programName);
    ScratchFolder folder("flag");
    {
      Probe probe(folder, row.programName, kCloseMode);
      ASSERT_TRUE(probe.Started());
      EXPECT_EQ(probe.EndedWith(20000), 0);  // nothing was found to end
    }
    const Text ini = folder / "Appkvl.ini";
    if (!row.writesFlag) {
      EXPECT_FALSE(FileExistsAt(ini));
      continue;
    }
    ASSERT_TRUE(FileExistsAt(ini));
    // Wine reports every plain file as archived; hidden must be the only other attribute.
    EXPECT_EQ(::GetFileAttributesA(ini.c_str()) & ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    char value[16] = {};
    ::GetPrivateProfileStringA("qmrot", "Disabled", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "Yes");
  }
}

}  // namespace

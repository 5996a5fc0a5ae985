// The setup window's start-up against the real window loaded from the real layout, and the
// remembered folder in the test prefix's real uninstall key.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/handles.h"
#include "common/prefix_lock.h"
#include "common/registry_probe.h"
#include "common/setup_window_loader.h"
#include "installer/globals.h"
#include "installer/setup_window_ids.h"
#include "installer/support/registry_access.h"
#include "installer/window_startup.h"
#include "runtime/shell.h"
#include "runtime/window.h"

namespace {

const char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\devuvevore";

void Ignore(std::int32_t, std::int32_t) {}

// The start-up runs here under the test's control, not from the window's creation event.
const RtRoutineBinding kRoutines[] = {
    {"OnSetupWindowCreated", Ignore},    {"OnSetupWindowDestroying", Ignore},
    {"OnInstallClicked", Ignore},        {"OnTryNowClicked", Ignore},
    {"OnBrowseClicked", Ignore},         {"OnPublisherLabelClicked", Ignore},
};

class WindowStartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadSetupWindowOnce(kRoutines); }
  void SetUp() override { g_registry.Reset(new RegistryAccess()); }
  void TearDown() override { g_registry.Reset(); }

  static void Remember(const Text& folder) {
    UniqueRegKey key;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key.Get(), "lujing", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                               static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
  }
  static Text PathBox() { return RtReadTextProperty(SetupWindow, InstallPathEdit, kPropEditContent); }

  // Other test programs of this prefix use the same key; the lock comes before the key is
  // deleted and goes after it is deleted again.
  PrefixLock keyLock_{"uninstall-entry-key"};
  // The start-up ends a running "plnrmain.exe"; a test program that runs the sample tool's main
  // program at the same time holds this lock meanwhile.
  PrefixLock toolLock_{"running-plnrmain"};
  ThrowawayKey entryKey_{kKey};
};

TEST_F(WindowStartupTest, PathBoxShowsRememberedOrDefaultFolder) {
  const Text defaultFolder = ShellSpecialFolder(8) + "\\tvplnrtl\\";
  ASSERT_EQ(defaultFolder.size() > 11 ? defaultFolder.substr(defaultFolder.size() - 11) : Text(), "\\\\tvplnrtl\\");

  struct Row {
    const char* remembered;  // nullptr: no value at all
    Text shown;
  };
  const Row rows[] = {
      {nullptr, defaultFolder},
      {"", defaultFolder},
      {" ", " "},
      {"D:\\Tools\\Shop\\", "D:\\Tools\\Shop\\"},
      {"C:\\\xB9\xA4\xBE\xDF\\\\", "C:\\\xB9\xA4\xBE\xDF\\\\"},  // C:\工具\\ as a former install stored it
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.remembered ? row.remembered : "(no value)");
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    if (row.remembered) Remember(row.remembered);
    RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, Text("stale"));
    OnSetupWindowCreated();
    EXPECT_EQ(PathBox(), row.shown);
  }
}

TEST_F(WindowStartupTest, VersionLabelShowsYearAndMonthWithoutLeadingZero) {
  OnSetupWindowCreated();
  SYSTEMTIME now = {};
  ::GetLocalTime(&now);
  const Text label = RtReadTextProperty(SetupWindow, VersionLabel, kPropLabelTitle);
  EXPECT_EQ(label, IntToText(now.wYear) + "." + IntToText(now.wMonth));
  ASSERT_EQ(TextSplit(label, ".").Count(), 2);
  EXPECT_NE(TextSplit(label, ".").At(2).front(), '0');
}

}  // namespace

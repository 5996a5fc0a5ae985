// The uninstall entry, written by the registry thread into the test prefix's real key and read
// back the way Windows' program list reads it.
#include <windows.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "base/handles.h"
#include "build_settings.h"
#include "common/prefix_lock.h"
#include "common/registry_probe.h"
#include "installer/globals.h"
#include "installer/uninstall_entry.h"
#include "runtime/thread.h"

namespace {

const char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\devuvevore";

// A REG_SZ exactly as written: the text and one terminating NUL.
Bytes StoredText(const Text& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// The entry's real key in the test prefix, deleted before and after each test.
class UninstallEntryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_registryThread.Reset();
    g_installDir.clear();
  }
  // Other test programs of this prefix use the same key; the lock comes before the key is
  // deleted and goes after it is deleted again.
  PrefixLock keyLock_{"uninstall-entry-key"};
  ThrowawayKey entryKey_{kKey};

  // Runs the registry thread as the installation starts it and waits as the update thread's
  // finish does.
  static void RunRegistryThread() {
    StartRegistryThread();
    ASSERT_TRUE(g_registryThread);
    WaitForRegistryThread(10000);
    EXPECT_EQ(::WaitForSingleObject(g_registryThread.Get(), 0), WAIT_OBJECT_0);
  }

  static void ExpectText(const char* valueName, const Text& expected) {
    SCOPED_TRACE(valueName);
    RawRegistryValue value = ReadRawValue(kKey, valueName);
    ASSERT_TRUE(value.exists);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value.data, StoredText(expected));
  }
};

TEST_F(UninstallEntryTest, SevenValuesStoredExactlyAsJoined) {
  g_installDir = "C:\\x\\Shop\\";
  RunRegistryThread();
  ExpectText("DisplayName", "TovarozoPlenora工具");
  ExpectText("DisplayIcon", "C:\\x\\Shop\\\\inplnrtl.exe");
  ExpectText("DisplayVersion", "v3.1");
  ExpectText("URLInfoAbout", HOME_PAGE_URL);
  ExpectText("UninstallString", "C:\\x\\Shop\\\\Uninstall.exe");
  ExpectText("Publisher", "杭州Vexmor网络科技有限公司");
  ExpectText("lujing", "C:\\x\\Shop\\");
  EXPECT_EQ(Text(HOME_PAGE_URL).back(), '/');
}

// The thread writes the folder it was handed, whatever the global holds by then: the exit
// routine releases the global while the thread may still run.
TEST_F(UninstallEntryTest, ThreadWritesItsOwnCopyOfTheFolder) {
  g_installDir = "C:\\x\\Shop\\";
  StartRegistryThread();
  ASSERT_TRUE(g_registryThread);
  Text().swap(g_installDir);
  WaitForRegistryThread(10000);
  ASSERT_EQ(::WaitForSingleObject(g_registryThread.Get(), 0), WAIT_OBJECT_0);
  ExpectText("lujing", "C:\\x\\Shop\\");

  g_installDir = "E:\\Elsewhere\\";
  EXPECT_EQ(RegistryThreadProc(new Text("D:\\Handed\\")), 0u);
  ExpectText("lujing", "D:\\Handed\\");
  ExpectText("UninstallString", "D:\\Handed\\\\Uninstall.exe");
}

// Private memory committed in this process, as Windows accounts for it.
std::int64_t PrivateCommitted() {
  std::int64_t total = 0;
  std::uintptr_t at = 0;
  MEMORY_BASIC_INFORMATION region{};
  while (::VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<std::int64_t>(region.RegionSize);
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return total;
}

DWORD WINAPI SignalWork(LPVOID done) {
  ::SetEvent(static_cast<HANDLE>(done));
  return 0;
}

// The entry is written by the thread pool's worker that WinINet's asynchronous requests take
// next, not by a thread made for it: under Wine each thread holds about 2 MiB, and an ended
// thread's stay until another ends. With a worker of the pool idle, the entry takes no more.
TEST_F(UninstallEntryTest, WrittenByTheThreadPoolsIdleWorker) {
  UniqueHandle done(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(::QueueUserWorkItem(SignalWork, done.Get(), WT_EXECUTEDEFAULT));
  ASSERT_EQ(::WaitForSingleObject(done.Get(), 10000), WAIT_OBJECT_0);
  ::Sleep(300);  // the worker back waiting for work
  const std::int64_t before = PrivateCommitted();
  g_installDir = "C:\\x\\Shop\\";
  RunRegistryThread();
  EXPECT_LT(PrivateCommitted() - before, 1024 * 1024);
  ExpectText("lujing", "C:\\x\\Shop\\");
}

// A folder that never got its final "\" (no deletion object could be made) is stored as typed.
TEST_F(UninstallEntryTest, FolderWithoutFinalBackslashIsStoredAsTyped) {
  g_installDir = "D:\\Tools\\Shop";
  RunRegistryThread();
  ExpectText("DisplayIcon", "D:\\Tools\\Shop\\inplnrtl.exe");
  ExpectText("UninstallString", "D:\\Tools\\Shop\\Uninstall.exe");
  ExpectText("lujing", "D:\\Tools\\Shop");
}

TEST_F(UninstallEntryTest, OtherValuesOfTheKeyStayAndOldOnesAreOverwritten) {
  UniqueRegKey key;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr),
            ERROR_SUCCESS);
  const Text old = "old";
  const DWORD number = 7;
  ::RegSetValueExA(key.Get(), "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()), 4);
  ::RegSetValueExA(key.Get(), "lujing", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  ::RegSetValueExA(key.Get(), "InstallDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()), 4);
  ::RegSetValueExA(key.Get(), "EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  key.Reset();

  g_installDir = "C:\\\xB9\xA4\xBE\xDF\\";  // C:\工具\ .
  RunRegistryThread();
  ExpectText("DisplayName", "TovarozoPlenora工具");
  ExpectText("lujing", "C:\\\xB9\xA4\xBE\xDF\\");
  ExpectText("DisplayIcon", "C:\\\xB9\xA4\xBE\xDF\\\\inplnrtl.exe");
  ExpectText("InstallDate", "old");
  RawRegistryValue size = ReadRawValue(kKey, "EstimatedSize");
  ASSERT_TRUE(size.exists);
  EXPECT_EQ(size.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size.data, (Bytes{7, 0, 0, 0}));
}

// The entry lies in the one view of HKEY_CURRENT_USER\SOFTWARE that 32-bit and 64-bit programs
// share: where the tool, the next setup and Windows' list of programs look for it, whatever the
// architecture of each. Nothing of it lands in a redirected 32-bit copy of the key.
TEST_F(UninstallEntryTest, BothRegistryViewsFindTheEntryAndNoRedirectedCopyExists) {
  g_installDir = "C:\\x\\Shop\\";
  RunRegistryThread();
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    SCOPED_TRACE(view == KEY_WOW64_64KEY ? "64-bit view" : "32-bit view");
    UniqueRegKey key;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE | view, key.Put()), ERROR_SUCCESS);
    char data[64] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(::RegQueryValueExA(key.Get(), "lujing", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(data, "C:\\x\\Shop\\");
  }
  UniqueRegKey redirected;
  EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER,
                            "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\devuvevore", 0,
                            KEY_QUERY_VALUE | KEY_WOW64_64KEY, redirected.Put()),
            ERROR_SUCCESS);
}

LONG g_probeRuns = 0;

DWORD WINAPI CountingRoutine(LPVOID parameter) {
  ::InterlockedIncrement(&g_probeRuns);
  return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(parameter));
}

TEST(ThreadStart, HandleKeptOnlyWhenAsked) {
  auto routine = CountingRoutine;
  LONG& runs = g_probeRuns;
  HANDLE thread = nullptr;
  ASSERT_EQ(ThreadStart(routine, reinterpret_cast<LPVOID>(UINT_PTR{42}), &thread), 1);
  ASSERT_NE(thread, nullptr);
  UniqueHandle owned(thread);
  ASSERT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(::GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);

  ASSERT_EQ(ThreadStart(routine), 1);
  for (int i = 0; i < 500 && ::InterlockedCompareExchange(&runs, 0, 0) < 2; ++i) ::Sleep(10);
  EXPECT_EQ(::InterlockedCompareExchange(&runs, 0, 0), 2);
}

TEST(WaitForRegistryThread, WithoutThreadReturnsAtOnce) {
  ASSERT_FALSE(g_registryThread);
  const DWORD start = ::GetTickCount();
  WaitForRegistryThread(5000);
  EXPECT_LT(::GetTickCount() - start, 1000u);
}

}  // namespace

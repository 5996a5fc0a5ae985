#include "installer/support/special_folders.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "base/handles.h"
#include "common/pe_machine.h"
#include "runtime/shell.h"

namespace {

bool IsDirectory(const Text& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EndsInOneBackslash(const Text& path) {
  return path.size() >= 2 && path.back() == '\\' && path[path.size() - 2] != '\\';
}

Text Environment(const char* name) {
  char buffer[1024] = {};
  DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return n < sizeof buffer ? Text(buffer, n) : Text();
}

// Sets an environment variable of this process for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const Text& value) : name_(name) {
    char buffer[1024];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (n > 0 && n < sizeof buffer) old_ = Text(buffer, n);
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~ScopedEnvironment() { SetEnvironmentVariableA(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const char* name_;
  std::optional<Text> old_;
};

TEST(SpecialFolderPath, DesktopIsTheDefault) {
  Text desktop = SpecialFolderPath(3);
  EXPECT_TRUE(EndsInOneBackslash(desktop)) << desktop;
  EXPECT_TRUE(IsDirectory(desktop)) << desktop;
  EXPECT_EQ(SpecialFolderPath(std::nullopt), desktop);
  EXPECT_EQ(SpecialFolderPath(0), desktop);
}

TEST(SpecialFolderPath, ShellFoldersEndInOneBackslash) {
  // Fonts, application data and the desktop exist in every prefix; the others may be missing,
  // and a missing folder is not made, so those give a path or the empty text.
  for (int kind : {3, 4, 8}) {
    Text path = SpecialFolderPath(kind);
    EXPECT_TRUE(EndsInOneBackslash(path)) << kind << ": " << path;
    EXPECT_TRUE(IsDirectory(path)) << kind << ": " << path;
  }
  for (int kind : {1, 2, 5, 6, 7, 12}) {
    Text path = SpecialFolderPath(kind);
    EXPECT_TRUE(path.empty() || EndsInOneBackslash(path)) << kind << ": " << path;
  }
  EXPECT_NE(SpecialFolderPath(5), SpecialFolderPath(6));
}

TEST(SpecialFolderPath, WindowsAndSystemFoldersGetABackslash) {
  Text windows = SpecialFolderPath(9);
  EXPECT_EQ(lstrcmpiA(windows.c_str(), (Environment("windir") + "\\").c_str()), 0) << windows;
  Text system = SpecialFolderPath(10);
  EXPECT_TRUE(EndsInOneBackslash(system)) << system;
  EXPECT_TRUE(IsDirectory(system)) << system;
  EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, system.c_str(), static_cast<int>(windows.size()),
                           windows.c_str(), -1),
            CSTR_EQUAL);  // the system folder lies inside the Windows folder
}

// A 32-bit program on 64-bit Windows is shown the 32-bit system folder under the system folder's
// name: what it loads or opens there must be of its own architecture.
TEST(SpecialFolderPath, TheSystemFolderHoldsLibrariesOfTheProgramsOwnArchitecture) {
  for (const Text& system : {SpecialFolderPath(10), ShellSpecialFolder(10)}) {
    SCOPED_TRACE(system);
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(PeMachine(system + "kernel32.dll"), OwnMachine());
    EXPECT_EQ(PeMachine(system + "wininet.dll"), OwnMachine());
  }
}

// Only through the Sysnative alias does a 32-bit program reach the real (64-bit) system folder.
TEST(SpecialFolderPath, UnderWow64TheRealSystemFolderIsSysnative) {
  if (!RunsUnderWow64()) GTEST_SKIP() << "not a 32-bit program on 64-bit Windows";
  const Text sysnative = SpecialFolderPath(9) + "Sysnative\\";
  EXPECT_TRUE(IsDirectory(sysnative));
  EXPECT_EQ(PeMachine(sysnative + "kernel32.dll"), IMAGE_FILE_MACHINE_AMD64);
}

TEST(SpecialFolderPath, TemporaryFolderKeepsItsOneBackslash) {
  struct Case { Text tmp, expected; };
  const Case cases[] = {
      {"C:\\", "C:\\"},                       // a drive root gets no second "\"
      {"C:\\windows\\temp", "C:\\windows\\temp\\"},
      {"C:\\windows\\temp\\", "C:\\windows\\temp\\"},
      {"C:\\" + Text(300, 'x'), ""},          // does not fit: the buffer is not filled
  };
  for (const Case& c : cases) {
    ScopedEnvironment tmp("TMP", c.tmp);
    EXPECT_EQ(SpecialFolderPath(11), c.expected) << c.tmp;
  }
  Text temp = SpecialFolderPath(11);
  EXPECT_TRUE(EndsInOneBackslash(temp)) << temp;
}

// Points the user's favourites folder somewhere else for one test, through the registry value
// the shell reads, and puts the old value back.
class ScopedFavoritesFolder {
 public:
  explicit ScopedFavoritesFolder(const Text& path) {
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                  0, KEY_QUERY_VALUE | KEY_SET_VALUE, key_.Put());
    DWORD size = sizeof old_;
    hadOld_ = RegQueryValueExA(key_.Get(), "Favorites", nullptr, &oldType_, old_, &size) == ERROR_SUCCESS;
    oldSize_ = size;
    RegSetValueExA(key_.Get(), "Favorites", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
  }
  ~ScopedFavoritesFolder() {
    if (hadOld_) RegSetValueExA(key_.Get(), "Favorites", 0, oldType_, old_, oldSize_);
    else RegDeleteValueA(key_.Get(), "Favorites");
  }

 private:
  UniqueRegKey key_;
  BYTE old_[1024] = {};
  DWORD oldType_ = REG_SZ, oldSize_ = 0;
  bool hadOld_ = false;
};

TEST(SpecialFolderPath, TrailByteOfBackslashIsNoFinalBackslash) {
  // "癨" is B0 5C: the path's last byte is that of "\", but the path does not end in one.
  const Text folder = SpecialFolderPath(11) + "收藏癨";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  {
    ScopedFavoritesFolder favorites(folder);
    EXPECT_EQ(SpecialFolderPath(2), folder + "\\");
  }
  RemoveDirectoryA(folder.c_str());
}

TEST(SpecialFolderPath, UnknownKindsGiveEmptyText) {
  for (int kind : {13, -1, 100, INT32_MIN, INT32_MAX}) EXPECT_EQ(SpecialFolderPath(kind), "") << kind;
}

}  // namespace

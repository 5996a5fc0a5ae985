// The run time's file, registry and INI commands, read back from where Windows keeps the result.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/handles.h"
#include "common/registry_probe.h"
#include "common/scratch_folder.h"
#include "common/unix_link.h"
#include "runtime/files.h"
#include "runtime/ini.h"
#include "runtime/registry_commands.h"

namespace {

Bytes B(const char* data, std::size_t size) { return Bytes(data, data + size); }

class FileCommandsTest : public ::testing::Test {
 protected:
  Text Path(const Text& name) const { return folder_ / name; }

  ScratchFolder folder_{"tovaro_命令"};
  const Text dir_ = folder_.Path();
};

Bytes ReadWithWindows(const Text& path) {
  Bytes bytes;
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.insert(bytes.end(), buffer, buffer + read);
  ::CloseHandle(file);
  return bytes;
}

TEST_F(FileCommandsTest, WriteAndReadRoundTrip) {
  const Text path = Path("数据.bin");
  const Bytes data = B("\0\x01\xFF\x5C" "abc\r\n", 9);
  EXPECT_EQ(RtWriteFile(path, data), 1);
  EXPECT_EQ(ReadWithWindows(path), data);
  EXPECT_EQ(RtReadFile(path), data);

  // Replacing with fewer bytes leaves exactly those, and no bytes leaves an empty file.
  EXPECT_EQ(RtWriteFile(path, B("xy", 2)), 1);
  EXPECT_EQ(RtReadFile(path), B("xy", 2));
  EXPECT_EQ(RtWriteFile(path, Bytes()), 1);
  EXPECT_EQ(RtFileExists(path), 1);
  EXPECT_EQ(RtReadFile(path), Bytes());

  const Text fresh = Path("empty.bin");
  EXPECT_EQ(RtWriteFile(fresh, Bytes()), 1);
  EXPECT_EQ(RtFileExists(fresh), 1);

  Bytes big(300000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
  EXPECT_EQ(RtWriteFile(path, big), 1);
  EXPECT_EQ(RtReadFile(path), big);
}

// Bytes written from where they lie go in pieces of a few MiB: every piece lands, in order.
TEST_F(FileCommandsTest, WriteFromMemoryInPieces) {
  Bytes big((9u << 20) + 3);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 31 + (i >> 20));
  const Text path = Path("pieces.bin");
  EXPECT_EQ(RtWriteFile(path, big.data(), big.size()), 1);
  EXPECT_EQ(ReadWithWindows(path), big);
  EXPECT_EQ(RtWriteFile(path, nullptr, 0), 1);
  EXPECT_EQ(RtReadFile(path), Bytes());
}

TEST_F(FileCommandsTest, WriteFailures) {
  EXPECT_EQ(RtWriteFile("", B("x", 1)), 0);
  EXPECT_EQ(RtWriteFile(Path("missing\\file.bin"), B("x", 1)), 0);
  EXPECT_EQ(RtFileExists(Path("missing")), 0);
  EXPECT_EQ(RtWriteFile(dir_, B("x", 1)), 0);  // a folder of that name

  // A file that another handle holds without sharing cannot be opened and stays as it was.
  const Text locked = Path("locked.bin");
  ASSERT_EQ(RtWriteFile(locked, B("old", 3)), 1);
  HANDLE holder = ::CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RtWriteFile(locked, B("new", 3)), 0);
  EXPECT_EQ(RtReadFile(locked), Bytes());  // unreadable while held
  ::CloseHandle(holder);
  EXPECT_EQ(ReadWithWindows(locked), B("old", 3));
}

// A path written with a device prefix names the same file: the new file takes its place.
TEST_F(FileCommandsTest, WriteReplacesAFileNamedWithADevicePrefix) {
  const Text path = Path("device.bin");
  for (const char* prefix : {"\\\\.\\", "\\\\?\\"}) {
    ASSERT_EQ(RtWriteFile(path, B("old", 3)), 1);
    EXPECT_EQ(RtWriteFile(prefix + path, B("newer", 5)), 1) << prefix;
    EXPECT_EQ(ReadWithWindows(path), B("newer", 5)) << prefix;
  }
}

TEST_F(FileCommandsTest, WriteReplacesAHiddenFile) {
  const Text path = Path("hidden.ini");
  ASSERT_EQ(RtWriteFile(path, B("old content", 11)), 1);
  RtSetFileAttributes(path, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(RtWriteFile(path, B("new", 3)), 1);
  EXPECT_EQ(ReadWithWindows(path), B("new", 3));
}

// A link someone else placed under the name is replaced as a name; its target keeps its bytes
// and attributes.
TEST_F(FileCommandsTest, WriteReplacesALinkAndLeavesItsTarget) {
  const Text target = Path("target.bin");
  ASSERT_EQ(RtWriteFile(target, B("target bytes", 12)), 1);
  ASSERT_TRUE(::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
  UnixLink link(Path("piugins.zip"), target);
  ASSERT_TRUE(link.Made());
  EXPECT_EQ(RtWriteFile(Path("piugins.zip"), B("new", 3)), 1);
  EXPECT_EQ(ReadWithWindows(Path("piugins.zip")), B("new", 3));
  EXPECT_EQ(ReadWithWindows(target), B("target bytes", 12));
  EXPECT_EQ(::GetFileAttributesA(target.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}

TEST_F(FileCommandsTest, ReadOfMissingFileIsEmpty) {
  EXPECT_EQ(RtReadFile(Path("missing.bin")), Bytes());
  EXPECT_EQ(RtReadFile(""), Bytes());
  EXPECT_EQ(RtReadFile(dir_), Bytes());
}

TEST_F(FileCommandsTest, FileExists) {
  const Text file = Path("文件.txt");
  ASSERT_EQ(RtWriteFile(file, B("x", 1)), 1);
  EXPECT_EQ(RtFileExists(file), 1);
  EXPECT_EQ(RtFileExists(dir_), 1);           // a folder counts too
  EXPECT_EQ(RtFileExists(dir_ + "\\"), 1);
  EXPECT_EQ(RtFileExists(Path("missing.txt")), 0);
  EXPECT_EQ(RtFileExists(""), 0);
}

TEST_F(FileCommandsTest, SetFileAttributesHidden) {
  const Text file = Path("flag.ini");
  ASSERT_EQ(RtWriteFile(file, B("x", 1)), 1);
  EXPECT_EQ(RtSetFileAttributes(file, 2), 1);
  // Hidden, and neither read-only nor system (Wine reports every file as "archive" too).
  DWORD attributes = ::GetFileAttributesA(file.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(RtSetFileAttributes(Path("missing.ini"), 2), 0);
}

TEST_F(FileCommandsTest, DeleteFile) {
  const Text file = Path("gone.zip");
  ASSERT_EQ(RtWriteFile(file, B("x", 1)), 1);
  EXPECT_EQ(RtDeleteFile(file), 1);
  EXPECT_EQ(::GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(RtDeleteFile(file), 0);
  EXPECT_EQ(RtDeleteFile(""), 0);
}

// A link someone else placed under the name of a file the setup deletes goes as a link: the
// file it leads to keeps its bytes (under Wine a deletion by name would delete that file). A
// read-only file stays, as a deletion by name leaves it, and so does a folder.
TEST_F(FileCommandsTest, DeleteTakesALinkAwayAsANameAndLeavesItsTarget) {
  const Text target = Path("target.bin");
  ASSERT_EQ(RtWriteFile(target, B("target bytes", 12)), 1);
  UnixLink link(Path("piugins.zip"), target);
  ASSERT_TRUE(link.Made());
  EXPECT_EQ(RtDeleteFile(Path("piugins.zip")), 1);
  EXPECT_EQ(::GetFileAttributesA(Path("piugins.zip").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadWithWindows(target), B("target bytes", 12));

  const Text readOnly = Path("kept.zip");
  ASSERT_EQ(RtWriteFile(readOnly, B("kept", 4)), 1);
  ASSERT_TRUE(::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(RtDeleteFile(readOnly), 0);
  EXPECT_EQ(ReadWithWindows(readOnly), B("kept", 4));
  ASSERT_TRUE(::CreateDirectoryA(Path("folder.zip").c_str(), nullptr));
  EXPECT_EQ(RtDeleteFile(Path("folder.zip")), 0);
  EXPECT_EQ(FolderNames(dir_), (std::vector<Text>{"folder.zip", "kept.zip", "target.bin"}));
}

TEST_F(FileCommandsTest, IniValueIsWrittenAndReadBack) {
  const Text ini = Path("设置.ini");
  EXPECT_EQ(RtWriteIniValue(ini, "qmrot", "Disabled", "Yes"), 1);
  EXPECT_EQ(RtFileExists(ini), 1);
  char value[64] = {};
  ::GetPrivateProfileStringA("qmrot", "Disabled", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "Yes");
  EXPECT_EQ(RtWriteIniValue(ini, "中文节", "键", "值"), 1);
  ::GetPrivateProfileStringA("中文节", "键", "", value, sizeof value, ini.c_str());
  EXPECT_EQ(Text(value), "值");
  ::GetPrivateProfileStringA("qmrot", "Disabled", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "Yes");
}

TEST_F(FileCommandsTest, IniValueReplacesALinkAndLeavesItsTarget) {
  const Text target = Path("target.ini");
  const Bytes targetBytes = B("[keep]\r\nx=1\r\n", 13);
  ASSERT_EQ(RtWriteFile(target, targetBytes), 1);
  UnixLink link(Path("Appkvl.ini"), target);
  ASSERT_TRUE(link.Made());
  EXPECT_EQ(RtWriteIniValue(Path("Appkvl.ini"), "qmrot", "Disabled", "Yes"), 1);
  char value[64] = {};
  ::GetPrivateProfileStringA("qmrot", "Disabled", "", value, sizeof value, Path("Appkvl.ini").c_str());
  EXPECT_STREQ(value, "Yes");
  EXPECT_EQ(ReadWithWindows(target), targetBytes);
}

// What the file held stays: other sections, other keys, comments; the key is found whatever its
// letter case and the blanks around it, and written once.
TEST_F(FileCommandsTest, IniValueKeepsWhatTheFileHeld) {
  const Text ini = Path("kept.ini");
  const Text before = "; the maker's\r\n[Other]\r\nkey=1\r\n\r\n[ QMROT ]\r\n disabled = No\r\nextra=2\r\n";
  ASSERT_EQ(RtWriteFile(ini, TextToBytes(before)), 1);
  EXPECT_EQ(RtWriteIniValue(ini, "qmrot", "Disabled", "Yes"), 1);
  EXPECT_EQ(RtWriteIniValue(ini, "新节", "键", "值"), 1);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } expected[] = {{"qmrot", "Disabled", "Yes"}, {"qmrot", "extra", "2"}, {"Other", "key", "1"}, {"新节", "键", "值"}};
  for (const auto& item : expected) {
    SCOPED_TRACE(item.key);
    char value[64] = {};
    ::GetPrivateProfileStringA(item.section, item.key, "", value, sizeof value, ini.c_str());
    EXPECT_EQ(Text(value), item.value);
  }
  const Text after = BytesToText(ReadWithWindows(ini));
  EXPECT_EQ(TextFind(after, "; the maker's"), 1);
  EXPECT_EQ(TextFind(TextToLower(after), "disabled", TextFind(TextToLower(after), "disabled") + 1), -1);
}

Bytes Utf16(const Text& ascii, bool bigEndian) {
  Bytes bytes = bigEndian ? B("\xFE\xFF", 2) : B("\xFF\xFE", 2);
  for (char c : ascii) {
    const unsigned char pair[2] = {static_cast<unsigned char>(bigEndian ? 0 : c), static_cast<unsigned char>(bigEndian ? c : 0)};
    bytes.insert(bytes.end(), pair, pair + 2);
  }
  return bytes;
}

// The file ends as Windows' own WritePrivateProfileStringA makes it of the same file, byte for
// byte, whatever its encoding, line ends and odd lines; a link under the name is replaced and
// counts as no file, its target unread and unchanged.
TEST_F(FileCommandsTest, IniValueIsWhatWindowsMakesOfTheSameFile) {
  const Text sections = "[other]\r\na=1\r\n[qmrot]\r\nDisabled=No\r\n";
  const struct {
    const char* what;
    bool exists;
    Bytes before;
  } cases[] = {
      {"no file", false, {}},
      {"empty file", true, {}},
      {"UTF-16 LE", true, Utf16(sections, false)},
      {"UTF-16 BE", true, Utf16(sections, true)},
      {"UTF-16 LE, no entry of the section", true, Utf16("[other]\r\na=1\r\n", false)},
      {"UTF-8 mark", true, TextToBytes("\xEF\xBB\xBF" + sections)},
      {"CR-only line ends", true, TextToBytes("[other]\ra=1\r[qmrot]\rx=1\r")},
      {"LF-only line ends", true, TextToBytes("[other]\na=1\n[qmrot]\nDisabled=No\n")},
      {"tabs around =", true, TextToBytes("[qmrot]\r\n\tDisabled\t=\tNo\r\n")},
      {"key without =", true, TextToBytes("[qmrot]\r\nDisabled\r\nother=1\r\n")},
      {"unclosed section", true, TextToBytes("[qmrot\r\nDisabled=No\r\n")},
      {"blank lines and comments", true,
       TextToBytes("; the maker's\r\n\r\n[qmrot]\r\n; a note\r\n\r\nx=1\r\n\r\n[next]\r\ny=2\r\n")},
      {"section followed by another", true, TextToBytes("[qmrot]\r\na=1\r\n[next]\r\nb=2\r\n")},
      {"key only in the second of two same sections", true,
       TextToBytes("[qmrot]\r\na=1\r\n[QMROT]\r\nDisabled=No\r\n")},
      {"no final line end", true, TextToBytes("[qmrot]\r\nx=1")},
      {"letter case and blanks", true, TextToBytes("[ QmRot ]\r\n disabled = No\r\n")},
  };
  int index = 0;
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    const Text ours = Path("ours" + IntToText(++index) + ".ini");
    const Text windows = Path("windows" + IntToText(index) + ".ini");
    if (item.exists) {
      ASSERT_EQ(RtWriteFile(ours, item.before), 1);
      ASSERT_EQ(RtWriteFile(windows, item.before), 1);
    }
    ASSERT_TRUE(::WritePrivateProfileStringA("qmrot", "Disabled", "Yes", windows.c_str()));
    EXPECT_EQ(RtWriteIniValue(ours, "qmrot", "Disabled", "Yes"), 1);
    EXPECT_EQ(ReadWithWindows(ours), ReadWithWindows(windows));
  }

  const Text target = Path("target.ini");
  const Bytes targetBytes = TextToBytes("[qmrot]\r\nsecret=1\r\n");
  ASSERT_EQ(RtWriteFile(target, targetBytes), 1);
  UnixLink link(Path("linked.ini"), target);
  ASSERT_TRUE(link.Made());
  EXPECT_EQ(RtWriteIniValue(Path("linked.ini"), "qmrot", "Disabled", "Yes"), 1);
  // Windows shows the link as one, and it counts as no file; Wine shows a link to a file as the
  // file it leads to, which is then read like any file (and still only replaced as a name).
  const Text windows = Path("windows-linked.ini");
  if (RunsUnderWine()) {
    ASSERT_EQ(RtWriteFile(windows, targetBytes), 1);
  }
  ASSERT_TRUE(::WritePrivateProfileStringA("qmrot", "Disabled", "Yes", windows.c_str()));
  EXPECT_EQ(ReadWithWindows(Path("linked.ini")), ReadWithWindows(windows));
  EXPECT_EQ(ReadWithWindows(target), targetBytes);
  for (const Text& name : FolderNames(dir_)) EXPECT_EQ(TextFind(name, "~setup"), -1) << name;  // no copy left
}

// As Windows refuses to write into a read-only file (Wine lets root do it).
TEST_F(FileCommandsTest, WriteAndIniValueLeaveAReadOnlyFile) {
  const Text ini = Path("readonly.ini");
  ASSERT_EQ(RtWriteFile(ini, B("[a]\r\nb=c\r\n", 10)), 1);
  ASSERT_TRUE(::SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(RtWriteFile(ini, B("new", 3)), 0);
  EXPECT_EQ(RtWriteIniValue(ini, "qmrot", "Disabled", "Yes"), 0);
  EXPECT_EQ(ReadWithWindows(ini), B("[a]\r\nb=c\r\n", 10));
  EXPECT_EQ(FolderNames(dir_), (std::vector<Text>{"readonly.ini"}));  // no new file left beside it
}

// A file that cannot be read is not replaced by one that holds the entry alone.
TEST_F(FileCommandsTest, IniValueLeavesAFileItCannotRead) {
  const Text ini = Path("held.ini");
  ASSERT_EQ(RtWriteFile(ini, B("[a]\r\nb=c\r\n", 10)), 1);
  UniqueFileHandle holder(::CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  EXPECT_EQ(RtWriteIniValue(ini, "qmrot", "Disabled", "Yes"), 0);
  holder.Reset();
  EXPECT_EQ(ReadWithWindows(ini), B("[a]\r\nb=c\r\n", 10));
  EXPECT_EQ(FolderNames(dir_), (std::vector<Text>{"held.ini"}));
}

// ---- Registry commands, below a throwaway key of HKEY_CURRENT_USER.

const char kBaseSubKey[] = "Software\\TovaroSetupTests\\RuntimeCommands";

class RegistryCommandsTest : public ::testing::Test {
 protected:
  static Text Sub(const Text& rest) { return Text(kBaseSubKey) + "\\" + rest; }

  ThrowawayKey base_{kBaseSubKey};
};

TEST_F(RegistryCommandsTest, TextIsStoredAsRegSzWithItsNul) {
  // The key and its missing parents are created; the last part names the value.
  EXPECT_EQ(RtWriteRegistryItem(kRtRootCurrentUser, Sub("卸载\\名称"), Text("值")), 1);
  RawRegistryValue raw = ReadRawValue(Sub("卸载"), "名称");
  ASSERT_TRUE(raw.exists);
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(raw.data, B("\xD6\xB5\0", 3));

  wchar_t wide[16] = {};
  DWORD size = sizeof wide;
  ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, L"Software\\TovaroSetupTests\\RuntimeCommands\\卸载", L"名称",
                           RRF_RT_REG_SZ, nullptr, wide, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(wide), L"值");

  EXPECT_EQ(RtWriteRegistryItem(kRtRootCurrentUser, Sub("empty"), Text()), 1);
  EXPECT_EQ(ReadRawValue(kBaseSubKey, "empty").data, B("\0", 1));
}

TEST_F(RegistryCommandsTest, NumbersAndBytesKeepTheirTypes) {
  EXPECT_EQ(RtWriteRegistryItem(kRtRootCurrentUser, Sub("k\\dword"), std::int32_t{0x01020304}), 1);
  RawRegistryValue dword = ReadRawValue(Sub("k"), "dword");
  EXPECT_EQ(dword.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(dword.data, B("\x04\x03\x02\x01", 4));

  EXPECT_EQ(RtWriteRegistryItem(kRtRootCurrentUser, Sub("k\\bytes"), B("\0\xFF", 2)), 1);
  RawRegistryValue bytes = ReadRawValue(Sub("k"), "bytes");
  EXPECT_EQ(bytes.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(bytes.data, B("\0\xFF", 2));
}

// "痋" ends with the byte of "\": the value is named "痋" and lies in the key before it.
TEST_F(RegistryCommandsTest, GbkTrailByteDoesNotSplitTheValueName) {
  const Text name = "\xAF\x5C";
  EXPECT_EQ(RtWriteRegistryItem(kRtRootCurrentUser, Sub(name), Text("x")), 1);
  EXPECT_TRUE(ReadRawValue(kBaseSubKey, name).exists);
  EXPECT_FALSE(KeyExistsAt(Sub("\xAF")));
  EXPECT_EQ(RtDeleteRegistryItem(kRtRootCurrentUser, Sub(name)), 1);
  EXPECT_FALSE(ReadRawValue(kBaseSubKey, name).exists);
}

TEST_F(RegistryCommandsTest, RootNumbersOutsideTheRangeWriteNothing) {
  EXPECT_EQ(RtWriteRegistryItem(0, Sub("v"), Text("x")), 0);
  EXPECT_EQ(RtWriteRegistryItem(6, Sub("v"), Text("x")), 0);
  EXPECT_EQ(RtDeleteRegistryItem(0, Sub("v")), 0);
  EXPECT_FALSE(KeyExistsAt(kBaseSubKey));
  EXPECT_EQ(RtRegistryRootKey(kRtRootClassesRoot), HKEY_CLASSES_ROOT);
  EXPECT_EQ(RtRegistryRootKey(kRtRootCurrentConfig), HKEY_CURRENT_CONFIG);
  EXPECT_EQ(RtRegistryRootKey(kRtRootCurrentUser), HKEY_CURRENT_USER);
  EXPECT_EQ(RtRegistryRootKey(kRtRootLocalMachine), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RtRegistryRootKey(kRtRootUsers), HKEY_USERS);
}

TEST_F(RegistryCommandsTest, DeleteRemovesTheValue) {
  ASSERT_EQ(RtWriteRegistryItem(kRtRootCurrentUser, Sub("k\\v"), Text("x")), 1);
  ASSERT_EQ(RtWriteRegistryItem(kRtRootCurrentUser, Sub("k\\other"), Text("y")), 1);
  EXPECT_EQ(RtDeleteRegistryItem(kRtRootCurrentUser, Sub("k\\v")), 1);
  EXPECT_FALSE(ReadRawValue(Sub("k"), "v").exists);
  EXPECT_TRUE(ReadRawValue(Sub("k"), "other").exists);
  EXPECT_TRUE(KeyExistsAt(Sub("k")));
}

TEST_F(RegistryCommandsTest, DeleteFallsBackToTheKeyOfTheWholePath) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, Sub("tovhelper\\chushihua").c_str(), &key), ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_EQ(RtDeleteRegistryItem(kRtRootCurrentUser, Sub("tovhelper\\chushihua")), 1);
  EXPECT_FALSE(KeyExistsAt(Sub("tovhelper\\chushihua")));
  EXPECT_TRUE(KeyExistsAt(Sub("tovhelper")));
  EXPECT_EQ(RtDeleteRegistryItem(kRtRootCurrentUser, Sub("tovhelper\\chushihua")), 0);  // neither is there
}

}  // namespace

/*
 * Checks the registry wrapper against a real throwaway key below HKEY_CURRENT_USER. Each fixture
 * test writes through RegistryAccess and reads back with the raw helpers from registry_probe or
 * with Win32 calls directly; WriteRaw goes the other way and stores data the wrapper then reads.
 * The wrapper takes full paths that begin with a root name and a backslash. The raw helpers take a
 * sub-key below HKEY_CURRENT_USER unless they are given another root. The closing tests fix the
 * class's order of virtual operations and show that its operations reach one another through that
 * table.
 */
#include "installer/support/registry_access.h"

#include <gtest/gtest.h>

#include "common/registry_probe.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every test works below this throwaway key of the test prefix.
const char kBaseSubKey[] = "Software\\TovaroSetupTests\\RegistryAccess";
// The same base key as a full path, for the wrapper, which wants the root name and a backslash in
// front. The raw helpers take kBaseSubKey alone.
const Text kBase = Text("HKEY_CURRENT_USER\\") + kBaseSubKey;
// A key directly below the root, for the deletion that opens the root as the parent.
const char kTopSubKey[] = "TovaroSetupTestsTop";

// "痋" (U+75CB) is AF 5C in GBK: its trail byte is the byte of "\".
const Text kTrailBackslash = "\xAF\x5C";

// Stores data with a type of the test's choice, bypassing the class under test.
void WriteRaw(const Text& subKey, const Text& name, DWORD type, const Bytes& data) {
  HKEY key = nullptr;
  // ASSERT_EQ in a void helper returns only from the helper. A failed create is recorded, but the
  // calling test goes on.
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is exactly data.size() and no terminator is added, so tests can store strings without
  // their NUL, or data under any type.
  EXPECT_EQ(::RegSetValueExA(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  ::RegCloseKey(key);
}

// Each int is cut to its low byte, so byte values can be written as plain literals.
Bytes B(std::initializer_list<int> values) {
  Bytes bytes;
  for (int v : values) bytes.push_back(static_cast<unsigned char>(v));
  return bytes;
}
// The explicit size keeps embedded NULs, as in multi-string data. A literal alone would end at its
// first NUL.
Bytes B(const char* data, std::size_t size) { return Bytes(data, data + size); }

// Names come in the registry's order, so lists are compared after sorting.
std::vector<Text> Sorted(const TextList& list) {
  std::vector<Text> names = list.Items();
  std::sort(names.begin(), names.end());
  return names;
}

class RegistryAccessTest : public ::testing::Test {
 protected:
  // Makes the base key before each test, so reads of missing values run against a key that exists
  // but is empty. The ASSERT stops the test if the key cannot be made.
  void SetUp() override {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, kBaseSubKey, &key), ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  // Gives a sub-key path below the base for the raw helpers: kBaseSubKey, a backslash, then rest.
  static Text Sub(const Text& rest) { return Text(kBaseSubKey) + "\\" + rest; }

  // Members are built in declaration order, so base_ and top_ exist before reg and are destroyed
  // after it.
  ThrowawayKey base_{kBaseSubKey};
  ThrowawayKey top_{kTopSubKey};
  RegistryAccess reg;
};

TEST_F(RegistryAccessTest, RootNamesAreMatchedByTheirRules) {
  // OpenKey is called without create, so a key that exists but is missing further down does not
  // open.
  struct Case { Text path; bool opens; };
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT\\", true},
      {"HKEY_CURRENT_USER\\", true},
      {"HKEY_LOCAL_MACHINE\\", true},
      {"HKEY_USERS\\", true},
      {"HKEY_CURRENT_CONFIG\\", true},
      {"hkey_current_config\\", true},        // the one root matched without regard to case
      {"Hkey_Current_Config\\", true},
      {"HKEY_CURRENT_USER\\Software", true},
      {kBase, true},
      {"hkey_classes_root\\", false},
      {"hkey_current_user\\", false},
      {"hkey_current_user\\Software", false},
      {"hkey_local_machine\\", false},
      {"hkey_users\\", false},
      {"HKEY_CURRENT_USEr\\Software", false},
      {"HKCU\\Software", false},
      {"HKEY_CURRENT_USER", false},           // no "\": no root at all
      {"HKEY_CURRENT_USER/Software", false},
      {" HKEY_CURRENT_USER\\Software", false},
      {"\\Software", false},
      {"", false},
      {kBase + "\\missing", false},
  };
  for (const Case& c : cases) {
    // OpenKey hands the caller a handle, and the caller must close it.
    HKEY key = reg.OpenKey(c.path);
    EXPECT_EQ(key != nullptr, c.opens) << c.path;
    if (key) ::RegCloseKey(key);
  }
}

TEST_F(RegistryAccessTest, RootNameWithBackslashOpensTheRootItself) {
  // The root name with its backslash gives a handle to the root itself, so a sub-key opened
  // relative to it is found.
  HKEY root = reg.OpenKey("HKEY_CURRENT_USER\\");
  ASSERT_NE(root, nullptr);
  HKEY below = nullptr;
  EXPECT_EQ(::RegOpenKeyExA(root, kBaseSubKey, 0, KEY_READ, &below), ERROR_SUCCESS);
  if (below) ::RegCloseKey(below);
  ::RegCloseKey(root);
}

TEST_F(RegistryAccessTest, PathWithoutBackslashNamesNoRoot) {
  // Without a backslash no root is recognised, even with create set: reads give empty text and
  // writes fail. ReadRawValue then shows that the failed writes left no value, neither on
  // HKEY_CURRENT_USER itself nor below the base.
  EXPECT_EQ(reg.OpenKey("HKEY_CURRENT_USER", true), nullptr);
  EXPECT_EQ(reg.ReadString("HKEY_CURRENT_USER", "v"), "");
  EXPECT_FALSE(reg.WriteString("HKEY_CURRENT_USER", "v", "x"));
  EXPECT_FALSE(ReadRawValue("", "v").exists);
  EXPECT_FALSE(reg.WriteString("hkey_current_user\\" + Text(kBaseSubKey), "v", "x"));
  EXPECT_FALSE(ReadRawValue(kBaseSubKey, "v").exists);
}

TEST_F(RegistryAccessTest, OpenKeyCreatesOnlyWhenAsked) {
  // Without create the call gives null and makes nothing, not even the first level a. With create,
  // both a and b are made in one call.
  EXPECT_EQ(reg.OpenKey(kBase + "\\a\\b"), nullptr);
  EXPECT_FALSE(KeyExistsAt(Sub("a")));
  HKEY key = reg.OpenKey(kBase + "\\a\\b", true);
  ASSERT_NE(key, nullptr);
  ::RegCloseKey(key);
  EXPECT_TRUE(KeyExistsAt(Sub("a\\b")));
}

TEST_F(RegistryAccessTest, DwordRoundTrip) {
  // WriteDword takes a signed value: -2 is stored little-endian as FE FF FF FF and reads back as
  // -2, and 0x12345678 is stored low byte first.
  ASSERT_TRUE(reg.WriteDword(kBase, "n", -2));
  RawRegistryValue raw = ReadRawValue(kBaseSubKey, "n");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(raw.data, B({0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(reg.ReadDword(kBase, "n"), -2);
  ASSERT_TRUE(reg.WriteDword(kBase, "m", 0x12345678));
  EXPECT_EQ(ReadRawValue(kBaseSubKey, "m").data, B({0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(reg.ReadDword(kBase, "m"), 0x12345678);
}

TEST_F(RegistryAccessTest, ReadDwordTakesUpToFourBytesOfAnyData) {
  // ReadDword ignores type and length. Two bytes 34 12 give 0x1234 = 4660, bytes past the fourth
  // are dropped, the first four bytes of ABCDE give 0x44434241, and empty or missing data give 0.
  WriteRaw(kBaseSubKey, "short", REG_BINARY, B({0x34, 0x12}));
  EXPECT_EQ(reg.ReadDword(kBase, "short"), 4660);
  WriteRaw(kBaseSubKey, "long", REG_BINARY, B({1, 0, 0, 0, 9, 9}));
  EXPECT_EQ(reg.ReadDword(kBase, "long"), 1);
  ASSERT_TRUE(reg.WriteString(kBase, "text", "ABCDE"));
  EXPECT_EQ(reg.ReadDword(kBase, "text"), 0x44434241);
  WriteRaw(kBaseSubKey, "empty", REG_BINARY, Bytes());
  EXPECT_EQ(reg.ReadDword(kBase, "empty"), 0);
  EXPECT_EQ(reg.ReadDword(kBase, "missing"), 0);
}

TEST_F(RegistryAccessTest, BinaryRoundTrip) {
  // Bytes that include NUL and backslash come back unchanged. An empty binary value still exists
  // and reads back as empty bytes.
  const Bytes data = B({0, 1, 0xFF, 0, 0x5C});
  ASSERT_TRUE(reg.WriteBinary(kBase, "b", data));
  RawRegistryValue raw = ReadRawValue(kBaseSubKey, "b");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(raw.data, data);
  EXPECT_EQ(reg.ReadBinary(kBase, "b"), data);
  ASSERT_TRUE(reg.WriteBinary(kBase, "none", Bytes()));
  EXPECT_TRUE(ReadRawValue(kBaseSubKey, "none").exists);
  EXPECT_EQ(reg.ReadBinary(kBase, "none"), Bytes());
}

TEST_F(RegistryAccessTest, StringRoundTripStoresOneNul) {
  const Text text = "中文 value";
  // The stored data is the text's bytes plus exactly one NUL. The wide read afterwards shows the
  // registry turned those bytes into the matching characters.
  ASSERT_TRUE(reg.WriteString(kBase, "s", text));
  RawRegistryValue raw = ReadRawValue(kBaseSubKey, "s");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
  Bytes expected = TextToBytes(text);
  expected.push_back(0);
  EXPECT_EQ(raw.data, expected);
  EXPECT_EQ(reg.ReadString(kBase, "s"), text);

  // Windows holds the GBK text as the right Unicode characters.
  wchar_t wide[64] = {};
  // RegGetValueW takes and returns the buffer size in bytes, not characters.
  DWORD size = sizeof wide;
  ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, L"Software\\TovaroSetupTests\\RegistryAccess", L"s", RRF_RT_REG_SZ,
                           nullptr, wide, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(wide), L"中文 value");

  // An empty string is stored as a single NUL. A missing value, or a value in a missing key, reads
  // as empty text.
  ASSERT_TRUE(reg.WriteString(kBase, "empty", ""));
  EXPECT_EQ(ReadRawValue(kBaseSubKey, "empty").data, B({0}));
  EXPECT_EQ(reg.ReadString(kBase, "empty"), "");
  EXPECT_EQ(reg.ReadString(kBase, "missing"), "");
  EXPECT_EQ(reg.ReadString(kBase + "\\missing", "s"), "");
}

TEST_F(RegistryAccessTest, ReadStringConvertsWhateverIsStored) {
  // ReadString does not check the type. Data without a NUL still reads whole, a multi-string stops
  // at its first NUL, and the DWORD 0x00003231, whose bytes are 31 32 00 00, reads as the text 12.
  WriteRaw(kBaseSubKey, "noNul", REG_SZ, B("abc", 3));
  EXPECT_EQ(reg.ReadString(kBase, "noNul"), "abc");
  WriteRaw(kBaseSubKey, "multi", REG_MULTI_SZ, B("first\0second\0\0", 14));
  EXPECT_EQ(reg.ReadString(kBase, "multi"), "first");
  ASSERT_TRUE(reg.WriteDword(kBase, "dword", 0x00003231));
  EXPECT_EQ(reg.ReadString(kBase, "dword"), "12");
}

TEST_F(RegistryAccessTest, ExpandStringIsNotExpanded) {
  // %TEMP% is stored and read back as written, not expanded, with one NUL after it: nine bytes.
  ASSERT_TRUE(reg.WriteExpandString(kBase, "e", "%TEMP%\\x"));
  RawRegistryValue raw = ReadRawValue(kBaseSubKey, "e");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(raw.data, B("%TEMP%\\x\0", 9));
  EXPECT_EQ(reg.ReadExpandString(kBase, "e"), "%TEMP%\\x");
}

TEST_F(RegistryAccessTest, MultiStringTurnsCrLfIntoNul) {
  // Each CR LF pair becomes a NUL and two NULs close the data. For example a CR LF b becomes a,
  // NUL, b, NUL, NUL.
  struct Case { Text text; Bytes stored; };
  const Case cases[] = {
      {"a\r\nb", B("a\0b\0\0", 5)},
      {"", B({0, 0})},
      {"a\r\n", B("a\0\0\0", 4)},                 // a text ending with CR LF ends with three NULs
      {"a\rb\nc", B("a\rb\nc\0\0", 7)},           // a CR or LF standing alone stays
      {"\r\n\r\n", B({0, 0, 0, 0})},
      {"中\r\n文", B("\xD6\xD0\0\xCE\xC4\0\0", 7)},
  };
  // Every case rewrites the same value name, so each check sees only that case's data.
  for (const Case& c : cases) {
    ASSERT_TRUE(reg.WriteMultiString(kBase, "m", c.text));
    RawRegistryValue raw = ReadRawValue(kBaseSubKey, "m");
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_MULTI_SZ)) << c.text;
    EXPECT_EQ(raw.data, c.stored) << c.text;
  }
}

TEST_F(RegistryAccessTest, ReadMultiStringTurnsEveryNulIntoCrLf) {
  // Reading turns every NUL into CR LF, the two closing NULs included. So a NUL b NUL NUL gives a,
  // CR LF, b, then two more CR LF pairs, and a plain REG_SZ x gives x with one CR LF.
  WriteRaw(kBaseSubKey, "ab", REG_MULTI_SZ, B("a\0b\0\0", 5));
  EXPECT_EQ(reg.ReadMultiString(kBase, "ab"), "a\r\nb\r\n\r\n");
  ASSERT_TRUE(reg.WriteString(kBase, "sz", "x"));
  EXPECT_EQ(reg.ReadMultiString(kBase, "sz"), "x\r\n");
  EXPECT_EQ(reg.ReadMultiString(kBase, "missing"), "");
}

TEST_F(RegistryAccessTest, WriteValueWritesExactBytesAndDefaultsToRegNone) {
  // WriteValue makes the missing keys x and y and stores the bytes as given, typed REG_NONE unless
  // a type is passed. It fails on a root name it does not recognise, such as HKCU.
  ASSERT_TRUE(reg.WriteValue(kBase + "\\x\\y", "v", B({'h', 'i'})));
  RawRegistryValue raw = ReadRawValue(Sub("x\\y"), "v");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_NONE));
  EXPECT_EQ(raw.data, B({'h', 'i'}));                       // no terminator added
  ASSERT_TRUE(reg.WriteValue(kBase, "typed", B({'h', 'i', 0}), REG_SZ));
  EXPECT_EQ(ReadRawValue(kBaseSubKey, "typed").type, static_cast<DWORD>(REG_SZ));
  EXPECT_FALSE(reg.WriteValue("HKCU\\Software", "v", B({1})));
}

TEST_F(RegistryAccessTest, ReadValueReportsTheStoredType) {
  ASSERT_TRUE(reg.WriteMultiString(kBase, "m", "a"));
  // type starts at 99 so the test can tell it was overwritten. An empty value gives empty bytes,
  // like a missing one, but still reports its stored type.
  std::uint32_t type = 99;
  EXPECT_EQ(reg.ReadValue(kBase, "m", &type), B("a\0\0", 3));
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_MULTI_SZ));

  WriteRaw(kBaseSubKey, "noData", REG_BINARY, Bytes());
  type = 99;
  EXPECT_EQ(reg.ReadValue(kBase, "noData", &type), Bytes());  // as for a missing value
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_BINARY));

  // For a missing value or key no type pointer is passed, and only empty bytes come back.
  EXPECT_EQ(reg.ReadValue(kBase, "missing"), Bytes());
  EXPECT_EQ(reg.ReadValue(kBase + "\\missing", "m"), Bytes());
}

TEST_F(RegistryAccessTest, ValueExists) {
  // Without a name, ValueExists tells whether the key opens. With a name it tells whether that
  // value is set, and the empty name stands for the key's unnamed value.
  EXPECT_TRUE(reg.ValueExists(kBase));                     // a key without values
  EXPECT_FALSE(reg.ValueExists(kBase + "\\missing"));
  EXPECT_FALSE(reg.ValueExists(kBase + "\\missing", Text("v")));
  EXPECT_FALSE(reg.ValueExists(kBase, Text("v")));
  EXPECT_FALSE(reg.ValueExists(kBase, Text("")));          // the unnamed value is not set
  ASSERT_TRUE(reg.WriteString(kBase, "v", "x"));
  EXPECT_TRUE(reg.ValueExists(kBase, Text("v")));
  EXPECT_FALSE(reg.ValueExists(kBase, Text("V2")));
  ASSERT_TRUE(reg.WriteString(kBase, "", "default"));
  EXPECT_TRUE(reg.ValueExists(kBase, Text("")));
  // More data than the 256-byte probe holds still counts as present.
  ASSERT_TRUE(reg.WriteBinary(kBase, "big", Bytes(1000, 7)));
  EXPECT_TRUE(reg.ValueExists(kBase, Text("big")));
}

TEST_F(RegistryAccessTest, FlushKey) {
  // FlushKey fails whenever the key does not open, whether the key is missing or the root name is
  // unknown.
  EXPECT_TRUE(reg.FlushKey(kBase));
  EXPECT_FALSE(reg.FlushKey(kBase + "\\missing"));
  EXPECT_FALSE(reg.FlushKey("HKCU\\Software"));
}

TEST_F(RegistryAccessTest, EnumSubKeys) {
  TextList names;
  // The list is emptied before it is filled, whether or not the key opens, so stale items never
  // survive.
  names.Append("stale");
  EXPECT_EQ(reg.EnumSubKeys(kBase, names), 0);
  EXPECT_TRUE(names.Empty());

  // Each write makes a name key and a deeper key below it. Only direct sub-keys are counted, so
  // the count is 3.
  for (const char* name : {"one", "two", "中文"}) ASSERT_TRUE(reg.WriteString(kBase + "\\" + name + "\\deeper", "v", "x"));
  EXPECT_EQ(reg.EnumSubKeys(kBase, names), 3);
  EXPECT_EQ(Sorted(names), Sorted(TextList({"one", "two", "中文"})));

  names.Append("stale");
  EXPECT_EQ(reg.EnumSubKeys(kBase + "\\missing", names), -1);
  EXPECT_TRUE(names.Empty());
}

TEST_F(RegistryAccessTest, EnumSubKeysDispatchesWaitingMessagesAfterEachName) {
  MSG msg;
  ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // gives this thread its queue
  TextList names;
  // The posted WM_APP stays queued while there is no sub-key. After one sub-key has been listed it
  // is gone, because EnumSubKeys dispatches waiting messages after each name.
  ASSERT_TRUE(::PostThreadMessageA(::GetCurrentThreadId(), WM_APP, 0, 0));
  EXPECT_EQ(reg.EnumSubKeys(kBase, names), 0);
  EXPECT_TRUE(::PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE)) << "no name, nothing dispatched";

  ASSERT_TRUE(reg.WriteString(kBase + "\\child", "v", "x"));
  EXPECT_EQ(reg.EnumSubKeys(kBase, names), 1);
  EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
}

TEST_F(RegistryAccessTest, EnumValuesGivesDataWithOneMoreZeroByte) {
  // Each data item holds the stored bytes plus one zero byte: a DWORD's four bytes and 0, abc with
  // its NUL and 0, and an empty binary as a lone 0.
  ASSERT_TRUE(reg.WriteDword(kBase, "dword", 0x01020304));
  ASSERT_TRUE(reg.WriteString(kBase, "sz", "abc"));
  ASSERT_TRUE(reg.WriteBinary(kBase, "empty", Bytes()));
  TextList names;
  BytesList data;
  IntList types;
  ASSERT_EQ(reg.EnumValues(kBase, names, data, types), 3);
  ASSERT_EQ(data.Count(), 3);
  ASSERT_EQ(types.Count(), 3);
  // The three lists run in parallel and are indexed from 1.
  for (int k = 1; k <= names.Count(); ++k) {
    const Text& name = names.At(k);
    if (name == "dword") {
      EXPECT_EQ(data.At(k), B({4, 3, 2, 1, 0}));
      EXPECT_EQ(types.At(k), REG_DWORD);
    } else if (name == "sz") {
      EXPECT_EQ(data.At(k), B({'a', 'b', 'c', 0, 0}));
      EXPECT_EQ(types.At(k), REG_SZ);
    } else if (name == "empty") {
      EXPECT_EQ(data.At(k), B({0}));
      EXPECT_EQ(types.At(k), REG_BINARY);
    } else {
      ADD_FAILURE() << "unexpected value " << name;
    }
  }
}

TEST_F(RegistryAccessTest, EnumValuesOfEmptyAndMissingKeysEmptiesTheLists) {
  // The lists are emptied in both cases. An empty key counts 0 and a missing key -1.
  TextList names({"stale"});
  BytesList data({Bytes{1}});
  IntList types({1});
  EXPECT_EQ(reg.EnumValues(kBase, names, data, types), 0);
  EXPECT_TRUE(names.Empty() && data.Empty() && types.Empty());

  names.Append("stale");
  data.Append(Bytes{1});
  types.Append(1);
  EXPECT_EQ(reg.EnumValues(kBase + "\\missing", names, data, types), -1);
  EXPECT_TRUE(names.Empty() && data.Empty() && types.Empty());
}

// A value name of 256 characters does not fit the name buffer: EnumValues skips it and goes on,
// DescribeValueType stops there.
TEST_F(RegistryAccessTest, LongValueNameIsSkippedByEnumValuesAndStopsDescribeValueType) {
  const Text longName(256, 'a');  // sorts before "b"
  ASSERT_TRUE(reg.WriteString(kBase, longName, "long"));
  ASSERT_TRUE(reg.WriteString(kBase, "b", "short"));
  // Premise: Windows enumerates the long name first.
  HKEY key = reg.OpenKey(kBase);
  ASSERT_NE(key, nullptr);
  wchar_t first[400];
  DWORD firstSize = 400;
  ASSERT_EQ(::RegEnumValueW(key, 0, first, &firstSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  ::RegCloseKey(key);
  // The size is in characters, without the terminator, so 256 shows the long name came first.
  ASSERT_EQ(firstSize, 256u);

  TextList names;
  BytesList data;
  IntList types;
  // The count covers only the value that was kept.
  EXPECT_EQ(reg.EnumValues(kBase, names, data, types), 1);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.At(1), "b");
  EXPECT_EQ(BytesToText(data.At(1)), "short");

  // Even b, which EnumValues did find, gets no description here.
  EXPECT_EQ(reg.DescribeValueType(kBase, "b"), "");
  EXPECT_EQ(reg.DescribeValueType(kBase, longName), "");
}

TEST_F(RegistryAccessTest, DescribeValueType) {
  // WriteValue with no type stores REG_NONE. The remaining writes each give one stored type, and
  // the two typed WriteValue calls store types that have no description.
  ASSERT_TRUE(reg.WriteValue(kBase, "none", B({1})));
  ASSERT_TRUE(reg.WriteString(kBase, "sz", "x"));
  ASSERT_TRUE(reg.WriteExpandString(kBase, "expand", "x"));
  ASSERT_TRUE(reg.WriteBinary(kBase, "binary", B({1})));
  ASSERT_TRUE(reg.WriteDword(kBase, "dword", 1));
  ASSERT_TRUE(reg.WriteMultiString(kBase, "multi", "x"));
  ASSERT_TRUE(reg.WriteValue(kBase, "qword", Bytes(8, 1), REG_QWORD));
  ASSERT_TRUE(reg.WriteValue(kBase, "link", B({1}), REG_LINK));

  struct Case { Text name; Text expected; };
  // Each text names the type and its number, for example 1 for REG_SZ and 7 for REG_MULTI_SZ.
  // Value names match case-sensitively.
  const Case cases[] = {
      {"none", "REG_NONE - 字节集，值为：0"},
      {"sz", "REG_SZ - 字符串值，值为：1"},
      {"expand", "REG_REG_EXPAND_SZ - 可扩充字符串值，值为：2"},
      {"binary", "REG_BINARY - 二进制，值为：3"},
      {"dword", "REG_DWORD - DWORD，值为：4"},
      {"multi", "REG_MULTI_SZ - 多字符串值，值为：7"},
      {"qword", ""},
      {"link", ""},
      {"SZ", ""},          // letter case counts
      {"missing", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(reg.DescribeValueType(kBase, c.name), c.expected) << c.name;

  // The key named empty gets a child key but no values of its own, so it has nothing to describe.
  ASSERT_TRUE(reg.WriteString(kBase + "\\empty\\child", "v", "x"));
  EXPECT_EQ(reg.DescribeValueType(kBase + "\\empty", "v"), "");
  EXPECT_EQ(reg.DescribeValueType(kBase + "\\missing", "v"), "");
}

TEST_F(RegistryAccessTest, DescribeValueTypeTextsAreGbk) {
  ASSERT_TRUE(reg.WriteString(kBase, "sz", "x"));
  Text description = reg.DescribeValueType(kBase, "sz");
  ASSERT_FALSE(description.empty());
  wchar_t wide[64] = {};
  // MB_ERR_INVALID_CHARS makes the conversion fail on bytes that are not valid in code page 936,
  // GBK. Matching the wide text therefore shows the description is GBK-encoded.
  int n = ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, description.data(), static_cast<int>(description.size()),
                                wide, 63);
  EXPECT_EQ(std::wstring(wide, static_cast<std::size_t>(n > 0 ? n : 0)), L"REG_SZ - 字符串值，值为：1");
}

TEST_F(RegistryAccessTest, WriteValueUnderRootByNumber) {
  // Root number 3 reaches HKEY_CURRENT_USER, as the reads through kBase show. The sub-key path has
  // no root name, and the keys new and key are made when missing.
  ASSERT_TRUE(reg.WriteValueUnderRoot(3, Text(kBaseSubKey) + "\\new\\key", "v", B({'h', 'i'})));
  RawRegistryValue raw = ReadRawValue(Sub("new\\key"), "v");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));       // the type defaults to REG_SZ
  EXPECT_EQ(raw.data, B({'h', 'i'}));                     // no terminator added
  ASSERT_TRUE(reg.WriteValueUnderRoot(3, kBaseSubKey, "d", B({1, 0, 0, 0}), REG_DWORD));
  EXPECT_EQ(reg.ReadDword(kBase, "d"), 1);
  EXPECT_EQ(ReadRawValue(kBaseSubKey, "d").type, static_cast<DWORD>(REG_DWORD));
}

TEST_F(RegistryAccessTest, WriteValueUnderRootTwoIsCurrentConfig) {
  const char kConfigSubKey[] = "Software\\TovaroSetupTests";
  // HKEY_CURRENT_CONFIG gets its own throwaway key, because the fixture's keys lie below
  // HKEY_CURRENT_USER.
  ThrowawayKey config(kConfigSubKey, HKEY_CURRENT_CONFIG);
  // Root number 2 writes below HKEY_CURRENT_CONFIG. The string is written with its NUL, so it
  // reads back as c.
  ASSERT_TRUE(reg.WriteValueUnderRoot(2, kConfigSubKey, "v", B({'c', 0})));
  EXPECT_EQ(reg.ReadString(Text("HKEY_CURRENT_CONFIG\\") + kConfigSubKey, "v"), "c");
  EXPECT_TRUE(ReadRawValue(kConfigSubKey, "v", HKEY_CURRENT_CONFIG).exists);
  EXPECT_FALSE(ReadRawValue(kConfigSubKey, "v").exists);  // not below HKEY_CURRENT_USER
}

TEST_F(RegistryAccessTest, DeleteKeyTreeOfThreeLevels) {
  // The deepest leaf is written last, so the tree goes four levels below t at its deepest point.
  for (const char* leaf : {"\\t\\a\\a1", "\\t\\a\\a2", "\\t\\b", "\\t\\a\\a1\\deepest"}) {
    ASSERT_TRUE(reg.WriteString(kBase + leaf, "v", "x"));
  }
  ASSERT_TRUE(reg.WriteString(kBase + "\\sibling", "v", "x"));
  // The whole tree under t goes, while its sibling beside t stays.
  EXPECT_TRUE(reg.DeleteKeyTree(kBase + "\\t"));
  EXPECT_FALSE(KeyExistsAt(Sub("t")));
  EXPECT_TRUE(KeyExistsAt(Sub("sibling")));
  EXPECT_FALSE(reg.DeleteKeyTree(kBase + "\\t"));            // gone already
}

TEST_F(RegistryAccessTest, DeleteKeyTreeOfPathEndingWithBackslashDeletesNothing) {
  ASSERT_TRUE(reg.WriteString(kBase + "\\t\\a", "v", "x"));
  // A path ending in a backslash names an empty last key, so nothing is deleted and t\a stays. An
  // empty path and a bare root name fail as well.
  EXPECT_FALSE(reg.DeleteKeyTree(kBase + "\\t\\"));
  EXPECT_TRUE(KeyExistsAt(Sub("t\\a")));
  EXPECT_FALSE(reg.DeleteKeyTree(""));
  EXPECT_FALSE(reg.DeleteKeyTree("HKEY_CURRENT_USER"));
  EXPECT_FALSE(reg.DeleteKeyTree(kBase + "\\missing\\t"));   // the parent does not open
}

TEST_F(RegistryAccessTest, DeleteKeyTreeDirectlyBelowRoot) {
  const Text top = Text("HKEY_CURRENT_USER\\") + kTopSubKey;
  ASSERT_TRUE(reg.WriteString(top + "\\a\\b", "v", "x"));
  ASSERT_TRUE(reg.WriteString(top + "\\c", "v", "x"));
  // The parent here is the root itself, opened in the root-and-backslash form that
  // RootNameWithBackslashOpensTheRootItself shows.
  EXPECT_TRUE(reg.DeleteKeyTree(top));
  EXPECT_FALSE(KeyExistsAt(kTopSubKey));
}

TEST_F(RegistryAccessTest, DeleteValue) {
  ASSERT_TRUE(reg.WriteString(kBase, "v", "x"));
  // Deleting a value leaves its key in place. Deleting it again, or deleting in a missing key,
  // fails.
  EXPECT_TRUE(reg.DeleteValue(kBase, "v"));
  EXPECT_FALSE(ReadRawValue(kBaseSubKey, "v").exists);
  EXPECT_FALSE(reg.DeleteValue(kBase, "v"));
  EXPECT_FALSE(reg.DeleteValue(kBase + "\\missing", "v"));
  EXPECT_TRUE(KeyExistsAt(kBaseSubKey));
}

// The key "痋" ends with the byte of "\" but is one key, never a separator.
TEST_F(RegistryAccessTest, GbkTrailByteNeverSplitsAPath) {
  const Text key = kBase + "\\" + kTrailBackslash;
  // The path is the base, a backslash, then the two-byte key. The inner key, the value name and
  // the data are all written through it.
  ASSERT_TRUE(reg.WriteString(key + "\\inner", "名", "值"));
  EXPECT_EQ(reg.ReadString(key + "\\inner", "名"), "值");

  HKEY opened = nullptr;
  // The raw ANSI open, the enumeration and the wide open together show one key with one name,
  // holding the intended character.
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, Sub(kTrailBackslash).c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
  ::RegCloseKey(opened);
  EXPECT_TRUE(KeyExistsAt(Sub(kTrailBackslash + "\\inner")));
  TextList names;
  ASSERT_EQ(reg.EnumSubKeys(kBase, names), 1);
  EXPECT_EQ(names.At(1), kTrailBackslash);
  HKEY wide = nullptr;
  EXPECT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TovaroSetupTests\\RegistryAccess\\痋", 0, KEY_READ, &wide),
            ERROR_SUCCESS);
  if (wide) ::RegCloseKey(wide);

  // A path whose last byte is that trail byte names the key, not a parent with a final "\".
  EXPECT_TRUE(reg.DeleteKeyTree(key));
  EXPECT_FALSE(KeyExistsAt(Sub(kTrailBackslash)));
}

TEST_F(RegistryAccessTest, CopyMakesAnotherWorkingObject) {
  // Copy gives a new object, not this one, that works on the same registry.
  std::unique_ptr<RegistryAccess> copy = reg.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &reg);
  ASSERT_TRUE(copy->WriteString(kBase, "v", "copy"));
  EXPECT_EQ(reg.ReadString(kBase, "v"), "copy");
}

// The operations sit in their fixed order in the table of virtual operations. Under the
// Itanium C++ ABI that mingw g++ follows, a pointer to a virtual member holds 1 + the byte
// offset of its entry; the destructor takes the first two entries.
template <typename F>
std::ptrdiff_t SlotOf(F member) {
  // Itanium pointers to member functions are two words: a pointer or offset, then an adjustment
  // for this.
  static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t), "Itanium member-function pointer");
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof words);
  // For example, on a 64-bit build Copy sits at entry 2, offset 16, so the pointer holds 17: (17 -
  // 1) / 8 - 1 = 1. Slots are numbered from 1, after the two destructor entries.
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)) - 1;
}

TEST(RegistryAccessLayout, OperationsSitInTheirSlots) {
  EXPECT_TRUE(std::has_virtual_destructor<RegistryAccess>::value);
  EXPECT_EQ(sizeof(RegistryAccess), sizeof(void*));  // nothing but the table pointer
  EXPECT_EQ(SlotOf(&RegistryAccess::Copy), 1);
  EXPECT_EQ(SlotOf(&RegistryAccess::OpenKey), 2);
  EXPECT_EQ(SlotOf(&RegistryAccess::EnumSubKeys), 3);
  EXPECT_EQ(SlotOf(&RegistryAccess::EnumValues), 4);
  EXPECT_EQ(SlotOf(&RegistryAccess::DescribeValueType), 5);
  EXPECT_EQ(SlotOf(&RegistryAccess::ValueExists), 6);
  EXPECT_EQ(SlotOf(&RegistryAccess::FlushKey), 7);
  EXPECT_EQ(SlotOf(&RegistryAccess::WriteValue), 8);
  EXPECT_EQ(SlotOf(&RegistryAccess::ReadValue), 9);
  EXPECT_EQ(SlotOf(&RegistryAccess::WriteValueUnderRoot), 10);
  EXPECT_EQ(SlotOf(&RegistryAccess::WriteDword), 11);
  EXPECT_EQ(SlotOf(&RegistryAccess::ReadDword), 12);
  EXPECT_EQ(SlotOf(&RegistryAccess::WriteBinary), 13);
  EXPECT_EQ(SlotOf(&RegistryAccess::ReadBinary), 14);
  EXPECT_EQ(SlotOf(&RegistryAccess::WriteString), 15);
  EXPECT_EQ(SlotOf(&RegistryAccess::ReadString), 16);
  EXPECT_EQ(SlotOf(&RegistryAccess::WriteMultiString), 17);
  EXPECT_EQ(SlotOf(&RegistryAccess::ReadMultiString), 18);
  EXPECT_EQ(SlotOf(&RegistryAccess::WriteExpandString), 19);
  EXPECT_EQ(SlotOf(&RegistryAccess::ReadExpandString), 20);
  EXPECT_EQ(SlotOf(&RegistryAccess::DeleteKeyTree), 21);
  EXPECT_EQ(SlotOf(&RegistryAccess::DeleteValue), 22);
}

// Operations reach one another through the table, so a derived object's override is used.
class CountingRegistry : public RegistryAccess {
 public:
  // Counts, then forwards to the base class, so the test sees how often the other operations reach
  // OpenKey and ReadValue through the table.
  HKEY OpenKey(const Text& keyPath, std::optional<bool> create = std::nullopt) const override {
    ++opened;
    return RegistryAccess::OpenKey(keyPath, create);
  }
  Bytes ReadValue(const Text& keyPath, const Text& valueName, std::uint32_t* type = nullptr) const override {
    ++reads;
    return RegistryAccess::ReadValue(keyPath, valueName, type);
  }
  // mutable because the overriding operations are const.
  mutable int opened = 0;
  mutable int reads = 0;
};

TEST_F(RegistryAccessTest, OperationsCallEachOtherVirtually) {
  CountingRegistry counting;
  // WriteString opens the key once. ReadString goes through the overridden ReadValue once and
  // opens the key one more time, which brings opened to 2.
  ASSERT_TRUE(counting.WriteString(kBase, "v", "x"));
  EXPECT_EQ(counting.opened, 1);
  EXPECT_EQ(counting.ReadString(kBase, "v"), "x");
  EXPECT_EQ(counting.reads, 1);
  EXPECT_EQ(counting.opened, 2);
}

}  // namespace

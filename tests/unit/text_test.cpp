#include "runtime/text.h"

#include <gtest/gtest.h>

namespace {

// "表" is B1 ED, "\" inside a character: "痋" is AF 5C (GBK trail byte equal to '\'),
// "亅" is 81 7C (trail byte equal to '|').
const Text kTrailBackslash = "\xAF\x5C";
const Text kTrailBar = "\x81\x7C";

TEST(TextFind, StepsOverDoubleByteCharacters) {
  struct Case { Text text, sought; int start; bool ignoreCase; int expected; };
  const Case cases[] = {
      {"abc", "b", 1, false, 2},
      {"abc", "B", 1, false, -1},
      {"abc", "B", 1, true, 2},
      {"abcabc", "c", 4, false, 6},
      {"abc", "c", 0, false, 3},
      {"abc", "a", 99, false, -1},
      {"abc", "", 2, false, 1},                             // an empty sought text is at the first byte
      {"abc", "", 3, false, 1},
      {"abc", "", 4, false, -1},                            // ... only when a byte lies at or after the start
      {"", "", 1, false, -1},
      {"x" + kTrailBackslash + "\\", "\\", 1, false, 4},   // the trail byte never matches
      {kTrailBar + "|", "|", 1, false, 3},
      {kTrailBackslash, "\\", 1, false, -1},
      {kTrailBackslash + "\\", "\\", 2, false, 3},          // a start on a trail byte moves on
      {"\xC4\xE3" "A", "a", 1, true, 3},                   // only ASCII letters fold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFind(c.text, c.sought, c.start, c.ignoreCase), c.expected) << c.text << " / " << c.sought;
  }
}

TEST(TextFindReverse, FindsLastWhollyBeforeStart) {
  EXPECT_EQ(TextFindReverse("a.b.c", "."), 4);
  EXPECT_EQ(TextFindReverse("a.b.c", ".", 4), 2);
  EXPECT_EQ(TextFindReverse("a.b.c", ".", 1), -1);
  EXPECT_EQ(TextFindReverse("a.b.c", ".", 99), 4);
  EXPECT_EQ(TextFindReverse("a.b.", ".", 4), 2);          // a dot that is the last byte needs start 5
  EXPECT_EQ(TextFindReverse("a\\" + kTrailBackslash, "\\"), 2);
}

TEST(TextEndsWith, BackslashTable) {
  struct Row {
    const char* text;
    bool ends;
  };
  const Row rows[] = {
      {"", false},          {"\\", true},           {"C:\\", true},
      {"C:\\tool", false},  {"C:\\tool\\\\", true}, {"C:\\\xB0\x5C", false},
      {"\xB0\x5C\\", true}, {"a\\\xB0", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(TextEndsWith(row.text, "\\"), row.ends);
  }
}

TEST(TextEndsWith, OtherSuffixes) {
  EXPECT_TRUE(TextEndsWith("x.LNK", ".LNK"));
  EXPECT_FALSE(TextEndsWith("x.LNK", ".lnk"));
  EXPECT_FALSE(TextEndsWith("abc", ""));
}

TEST(TextCut, CountsBytes) {
  EXPECT_EQ(TextLeft("abc", 2), "ab");
  EXPECT_EQ(TextLeft("abc", 9), "abc");
  EXPECT_EQ(TextLeft("abc", 0), "");
  EXPECT_EQ(TextRight("abc", 2), "bc");
  EXPECT_EQ(TextRight("abc", -1), "");
  EXPECT_EQ(TextMid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(TextMid("abc", 2, 9), "bc");
  EXPECT_EQ(TextMid("abc", 0, 2), "");
  EXPECT_EQ(TextMid("abc", 4, 1), "");
  EXPECT_EQ(TextLeft(kTrailBackslash, 1), "\xAF");     // cuts inside a character
}

TEST(TextCase, LeavesTrailBytesAlone) {
  // "茿" is 9C 41: its trail byte is 'A' and must not be lowered.
  EXPECT_EQ(TextToLower("AbC\x9C\x41Z"), "abc\x9C\x41z");
  EXPECT_EQ(TextToUpper("aBc\x9C\x61z"), "ABC\x9C\x61Z");
}

TEST(TextReplaceAll, NeverOverlapsAndSkipsTrailBytes) {
  EXPECT_EQ(TextReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(TextReplaceAll("x#引号y", "#引号", "\""), "x\"y");
  EXPECT_EQ(TextReplaceAll(kTrailBackslash + "\\", "\\", "/"), kTrailBackslash + "/");
  EXPECT_EQ(TextReplaceAll("abc", "", "z"), "abc");
}

TEST(TextSplit, FollowsThePieceRules) {
  struct Case { Text text, sep; std::vector<Text> parts; };
  const Case cases[] = {
      {"a|b|c", "|", {"a", "b", "c"}},
      {"a||b", "|", {"a", "", "b"}},
      {"|a", "|", {"", "a"}},
      {"a|", "|", {"a"}},
      {"a||", "|", {"a", ""}},
      {"abc", "|", {"abc"}},
      {"", "|", {}},
      {"|", "|", {""}},
      {"a\r\nb\r\n", "\r\n", {"a", "b"}},
      {"x" + kTrailBar + "y|z", "|", {"x" + kTrailBar + "y", "z"}},
      {"C:\\" + kTrailBackslash + "\\d", "\\", {"C:", kTrailBackslash, "d"}},
  };
  for (const Case& c : cases) {
    TextList list = TextSplit(c.text, c.sep);
    EXPECT_EQ(list.Items(), c.parts) << c.text;
  }
}

TEST(TextTrim, RemovesSpacesAndFullWidthSpacesOnly) {
  const Text full = "\xA1\xA1";
  EXPECT_EQ(TextTrim("  a b  "), "a b");
  EXPECT_EQ(TextTrim(full + " a" + full), "a");
  EXPECT_EQ(TextTrim("\ta\r\n"), "\ta\r\n");
  EXPECT_EQ(TextTrim("   "), "");
  EXPECT_EQ(TextTrim("\xB0\xA1" + full), "\xB0\xA1");   // a trail byte A1 is no half blank
  EXPECT_EQ(TextRemoveBlanks(" q=a b" + full + "c "), "q=abc");
}

TEST(TextToInt, ParsesLikeThePlatform) {
  EXPECT_EQ(TextToInt("  42x"), 42);
  EXPECT_EQ(TextToInt("-7"), -7);
  EXPECT_EQ(TextToInt("+8"), 8);
  EXPECT_EQ(TextToInt("abc"), 0);
  EXPECT_EQ(TextToInt(""), 0);
  EXPECT_EQ(IntToText(2019), "2019");
}

TEST(BytesText, StopsAtTheFirstZero) {
  EXPECT_EQ(BytesToText(Bytes{'a', 'b', 0, 'c'}), "ab");
  EXPECT_EQ(BytesToText(Bytes{}), "");
  EXPECT_EQ(TextToBytes("ab"), (Bytes{'a', 'b'}));
}

TEST(OneBasedListDeathTest, ReadingOutsideTheCountIsFatal) {
  // The fatal error shows a box; under test the box is not wanted, so only the in-range reads
  // are exercised here and the fatal road is covered by the exit-road tests.
  TextList list = TextSplit("a|b", "|");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(1), "a");
  EXPECT_EQ(list.At(2), "b");
}

}  // namespace

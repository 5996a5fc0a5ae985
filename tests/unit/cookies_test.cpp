#include "installer/support/cookies.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TextList ListOf(std::vector<Text> texts) { return TextList(std::move(texts)); }

TEST(MergeCookies, Examples) {
  struct Case { Text sent, received, merged, receivedAfter; };
  const Case cases[] = {
      {"a=1; b=2", "a=9", "a=9; b=2", "a=9"},                 // the server's cookie wins
      {"a=1; b=2", "a=deleted", "b=2", "a=deleted"},         // a deleted cookie leaves the jar
      {"x=deleted", "", "", ""},
      {"a=1;a=2", "", "a=1", ""},                             // of sent namesakes the first wins
      {"", "a=1; a=2", "a=1; a=2", "a=1;a=2"},                // received namesakes both stay
      {"", "a=1; a=1", "a=1", "a=1;a=1"},                     // exact repeats go
      {"", "", "", ""},
      {"a=1;", "", "a=1", ""},                                // a final ";" adds no cookie
      {"a=1;;b=2", "", "a=1; ; b=2", ""},                     // an empty piece travels
      {"q=a b", "", "q=ab", ""},                              // blanks inside values go too
      {"a=1;b=2", "c=3; b=7", "c=3; b=7; a=1", "c=3;b=7"},    // received order first, then sent
      {"甲=1;　b=2", "乙=3", "乙=3; 甲=1; b=2", "乙=3"},         // the full-width space is a blank
      {"a=1\t", "", "a=1\t", ""},                             // a tab is no blank
      {"=deleted; a=1", "", "a=1", ""},
      {"deleted", "", "deleted", ""},                         // shorter than "=deleted"
      {"a=1", "A=2", "A=2; a=1", "A=2"},                      // names compare with letter case
  };
  for (const Case& c : cases) {
    Text cookies = c.sent;
    Text received = c.received;
    Text result = MergeCookies(cookies, received);
    EXPECT_EQ(cookies, c.merged) << "sent [" << c.sent << "] received [" << c.received << "]";
    EXPECT_EQ(result, c.merged) << c.sent;
    EXPECT_EQ(received, c.receivedAfter) << c.received;
  }
}

TEST(CookieName, Examples) {
  struct Case { Text cookie, name; };
  const Case cases[] = {
      {" a =1", "a"}, {"=v", ""}, {"flag", "flag"}, {"a=b=c", "a"}, {"", ""},
      {"　名字　=值", "名字"}, {"\ta=1", "\ta"},
  };
  for (const Case& c : cases) EXPECT_EQ(CookieName(c.cookie), c.name) << c.cookie;
}

TEST(CookieListHasName, ComparesNames) {
  const TextList jar = ListOf({"a=1", " b =2", "flag"});
  EXPECT_TRUE(CookieListHasName(jar, "a"));
  EXPECT_TRUE(CookieListHasName(jar, "b"));
  EXPECT_TRUE(CookieListHasName(jar, "flag"));
  EXPECT_FALSE(CookieListHasName(jar, "A"));
  EXPECT_FALSE(CookieListHasName(jar, "1"));
  EXPECT_FALSE(CookieListHasName(TextList(), ""));
  EXPECT_TRUE(CookieListHasName(ListOf({"=x"}), ""));
}

TEST(RemoveDuplicates, KeepsFirstOccurrences) {
  struct Case { Text text, separator, expected; };
  const Case cases[] = {
      {"x; y; x", "; ", "x; y"},
      {"", "; ", ""},
      {"x;x;y;x;y", ";", "x;y"},
      {"x;;y;", ";", "x;;y"},
      {";x;", ";", ";x"},
      {"x; X", "; ", "x; X"},
      {"甲|乙|甲", "|", "甲|乙"},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoveDuplicates(c.text, c.separator), c.expected) << c.text;
}

TEST(IndexOfText, FirstEqualElement) {
  EXPECT_EQ(IndexOfText(TextList(), "a"), -1);
  EXPECT_EQ(IndexOfText(ListOf({"a", "B", "b"}), "b"), 3);
  EXPECT_EQ(IndexOfText(ListOf({"a", "b", "b"}), "b"), 2);
  EXPECT_EQ(IndexOfText(ListOf({"a", ""}), ""), 2);
  EXPECT_EQ(IndexOfText(ListOf({"a"}), "a "), -1);
}

}  // namespace

/*
 * Table-driven checks of the URL and text helpers: UrlHost, UrlPort and UrlPath split a URL, and
 * TextBetween and TextAfterColon cut text out of a string. Each test builds a table of inputs with
 * expected results and runs every row through the helper, streaming the input into any failure
 * message. The UrlHost calls show the argument order used throughout: the second argument keeps
 * only the root domain, the third appends the port text, and the fourth sets how many labels are
 * kept. UrlPort falls back to 443 or 80 by scheme, and UrlPath falls back to "/".
 */
#include "installer/support/url_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

TEST(UrlRoutines, WorkedExamples) {
  struct Case { Text url, host, hostWithPort, rootDomain; std::int32_t port; Text path; };
  const Case cases[] = {
      {"http://a.b.c/p/q?x=1", "a.b.c", "a.b.c", "b.c", 80, "/p/q?x=1"},
      {"HTTPS://A.B.C:444/P", "a.b.c", "a.b.c:444", "b.c", 444, "/P"},
      {"https://a.b.c", "a.b.c", "a.b.c", "b.c", 443, "/"},
      {"https://a.b.c:80/", "a.b.c", "a.b.c:80", "b.c", 80, "/"},
      {"a.b.c:81/x", "a.b.c", "a.b.c:81", "b.c", 81, "/x"},
      {"http://a.b.c:/x", "a.b.c", "a.b.c:", "b.c", 0, "/x"},
      {"http://a.b?x=1", "a.b?x=1", "a.b?x=1", "a.b?x=1", 80, "/"},
      {"http://a.b.c./x", "a.b.c.", "a.b.c.", "b.c", 80, "/x"},
      {"", "", "", "", 80, "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(UrlHost(c.url, false, true), c.hostWithPort) << c.url;
    EXPECT_EQ(UrlHost(c.url, true), c.rootDomain) << c.url;
    EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
    EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
  }
}

// Only host and path are checked here. The host is lowercased, while the path keeps its case and
// any fragment or query, including a second scheme inside it.
TEST(UrlRoutines, MoreHostsAndPaths) {
  struct Case { Text url, host, path; };
  const Case cases[] = {
      {"http://Host.Example:8080/A/B#frag", "host.example", "/A/B#frag"},
      {"HTTP://X.Y/Z", "x.y", "/Z"},
      {"see http://a.b/c", "a.b", "/c"},             // the host follows the first "http://"
      {"http://a.b/r?u=https://c.d/e", "a.b", "/r?u=https://c.d/e"},
      {"https://a.b?q=1#x/y", "a.b?q=1#x", "/y"},  // only "/" ends the host
      {"http://a.b.c", "a.b.c", "/"},
      {"http://中文.example/路径", "中文.example", "/路径"},
      // A host whose letters also occur in the scheme is found behind it.
      {"http://h/x", "h", "/x"},
      {"http://tt/y", "tt", "/y"},
      {"https://s/y", "s", "/y"},
      {"http://http/z", "http", "/z"},
      // Without a host the path starts behind the scheme.
      {"http:///x", "", "/x"},
      {"/x", "", "/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
  }
}

// The port is read as the leading digits, with an optional minus sign, after the last colon:
// "12ab" gives 12, "x" gives 0 and "-5" gives -5. Without a colon the scheme decides,
// case-insensitively: "Https" gives 443. Text that starts with no scheme gives 80, and a scheme
// word later in the path, as in "a.b:8080/https", does not override an explicit port.
TEST(UrlRoutines, PortText) {
  EXPECT_EQ(UrlPort("http://a.b:65535/"), 65535);
  EXPECT_EQ(UrlPort("http://a.b:12ab/"), 12);
  EXPECT_EQ(UrlPort("http://a.b:x/"), 0);
  EXPECT_EQ(UrlPort("http://a.b:-5/"), -5);
  EXPECT_EQ(UrlPort("http://a:1:2/"), 2);           // the last ":" counts
  EXPECT_EQ(UrlPort("Https://a.b/"), 443);
  EXPECT_EQ(UrlPort("a.b:8080/https"), 8080);
  EXPECT_EQ(UrlPort("a.b/"), 80);
}

// A host with fewer than two labels comes back whole, so "localhost" stays as it is and ".b" keeps
// its leading dot.
TEST(UrlHost, RootDomainKeepsTheLastTwoLabels) {
  EXPECT_EQ(UrlHost("http://img.a.b.c:81/x", true), "b.c");
  EXPECT_EQ(UrlHost("http://img.a.b.c:81/x", true, true), "b.c:81");
  EXPECT_EQ(UrlHost("http://localhost/x", true), "localhost");
  EXPECT_EQ(UrlHost("http://.b/x", true), ".b");
}

// The table shows root-domain mode keeping labelCount + 1 trailing labels, so 0 gives "c" and 2
// gives "a.b.c", while host mode keeps labelCount + 2. A negative count acts like 0, and INT32_MAX
// keeps every label without overflowing.
TEST(UrlHost, LabelCount) {
  struct Case { std::int32_t labelCount; Text host, rootDomain; };
  const Case cases[] = {
      {0, "b.c", "c"},
      {1, "a.b.c", "b.c"},
      {2, "img.a.b.c", "a.b.c"},
      {3, "img.a.b.c", "img.a.b.c"},
      {-1, "b.c", "c"},               // nothing is repeated
      {INT32_MAX, "img.a.b.c", "img.a.b.c"},
  };
  const Text url = "https://img.a.b.c:81/x";
  for (const Case& c : cases) {
    EXPECT_EQ(UrlHost(url, false, false, c.labelCount), c.host) << c.labelCount;
    EXPECT_EQ(UrlHost(url, true, false, c.labelCount), c.rootDomain) << c.labelCount;
    EXPECT_EQ(UrlHost(url, false, true, c.labelCount), c.host + ":81") << c.labelCount;
    EXPECT_EQ(UrlHost(url, true, true, c.labelCount), c.rootDomain + ":81") << c.labelCount;
  }
  // Both schemes go wherever they stand, a final dot never counts, and no "/" keeps all.
  EXPECT_EQ(UrlHost("x.http://y.https://z.w", false, false, 2), "x.y.z.w");
  // Both scheme prefixes are removed wherever they stand: with 0 the root domain of "x.y.z.w" is
  // its last label, "w". In "a.b.c." the final dot is not counted as a label and stays on "c.".
  EXPECT_EQ(UrlHost("x.http://y.https://z.w", true, false, 0), "w");
  EXPECT_EQ(UrlHost("a.b.c.", true, false, 0), "c.");
  EXPECT_EQ(UrlHost("", false, false, 1), "");
}

TEST(TextBetween, Examples) {
  // An empty optional means the argument is left out. The rows with ignoreCase omitted and with
  // ignoreCase false agree, so matching is case-sensitive by default. A position of 0 or below
  // searches from the start, and 99 is past the end and gives "". Without an end mark, or with an
  // empty end mark, the result is "". The search moves over multi-byte characters, so a mark is
  // only matched where a character starts.
  struct Case { Text text, start, end; std::optional<std::int32_t> position; std::optional<bool> ignoreCase; Text expected; };
  const Case cases[] = {
      {"a[b]c[d]", "[", "]", {}, {}, "b"},
      {"a[b]c[d]", "[", "]", 3, {}, "d"},
      {"a[b]c[d]", "[", "]", 99, {}, ""},
      {"a[b]c[d]", "[", "]", 0, {}, "b"},
      {"a[b]c[d]", "[", "]", -5, {}, "b"},
      {"a[b", "[", "]", {}, {}, ""},                  // no end mark: not the rest of the text
      {"a[b]c[d]", "[", "", {}, {}, ""},
      {"a[b]c[d]", "", "]", 4, {}, "a[b"},            // an empty start mark is at the first byte
      {"a[]b", "[", "]", {}, {}, ""},
      {"aXyb", "x", "b", {}, true, "y"},
      {"aXyb", "x", "b", {}, {}, ""},
      {"aXyb", "x", "b", {}, false, ""},
      {"User-Agent: Foo/1.0\r\nAccept: */*", "User-Agent:", "\r\n", {}, {}, " Foo/1.0"},
      {"Set-Cookie: sid=42; path=/", "Set-Cookie:", ";", {}, {}, " sid=42"},
      {"<a name=\"v\">", "name=#引号", "#引号", {}, {}, "v"},  // "#引号" stands for a double quote
      {"name=#引号v#引号", "name=#引号", "#引号", {}, {}, ""}, // ... and the searched text is never changed
      {"甲[乙]丙", "[", "]", {}, {}, "乙"},
      {"\xAF[x]", "[", "]", {}, {}, ""},              // AF 5B is one character: no "[" there
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.start, c.end, c.position, c.ignoreCase), c.expected)
        << c.text << " | " << c.start << " | " << c.end;
  }
}

// The result is the text after the first colon, trimmed of spaces, including the full-width space,
// at both ends. A tab is kept, as "value\t" shows. Text without a colon, or with nothing after it,
// gives "".
TEST(TextAfterColon, Examples) {
  struct Case { Text text, expected; };
  const Case cases[] = {
      {"no colon", ""},
      {"", ""},
      {"a: b:c", "b:c"},
      {"key:  value\t ", "value\t"},
      {"key:", ""},
      {":x", "x"},
      {"名字:　全角空格　", "全角空格"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextAfterColon(c.text), c.expected) << c.text;
}

}  // namespace

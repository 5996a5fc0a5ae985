/*
 * Cuts texts between marks and splits URLs into host, port and path using the run time's 1-based
 * text positions, with -1 for not found. UrlHost lower-cases the URL, takes the host either by
 * scheme or by counting dots from the right, then drops any port; UrlPort and UrlPath start from
 * that host.
 */
#include "installer/support/url_text.h"

namespace {

const char kQuoteWord[] = "#引号";

Text ReplaceQuoteWord(const Text& mark) { return TextReplaceAll(mark, kQuoteWord, "\""); }

Text DropPort(const Text& host, bool keepPort) {
  if (keepPort) return host;
  int colon = TextFind(host, ":");
  // With 1-based positions, "example.com:8080" has its colon at 12, leaving 11 characters of host.
  return colon == -1 ? host : TextLeft(host, colon - 1);
}

Text HostBySchemes(const Text& url, bool rootDomain) {
  Text u = TextToLower(url);
  // A trailing "/" gives TextBetween an end mark even for a bare host such as "example.com".
  if (u.empty() || u.back() != '/') u += '/';
  Text host;
  if (TextLeft(u, 8) == "https://") {
    host = TextBetween(u, "https://", "/");
  } else {
    if (!TextContains(u, "http://")) u = "http://" + u;
    host = TextBetween(u, "http://", "/");
  }
  if (rootDomain) {
    TextList labels = TextSplit(host, ".");
    int n = labels.Count();
    if (n >= 2) host = labels.At(n - 1) + "." + labels.At(n);
  }
  return host;
}

Text HostByLabelCount(const Text& url, bool rootDomain, std::int32_t labelCount) {
  Text u = TextToLower(url);
  u = TextReplaceAll(u, "http://", "");
  u = TextReplaceAll(u, "https://", "");
  int slash = TextFind(u, "/");
  if (slash != -1) u = TextLeft(u, slash - 1);

  const int length = static_cast<int>(u.size());
  int m = length;
  for (std::int32_t i = 0; i < labelCount; ++i) {
    m = TextFindReverse(u, ".", m);
    if (m == -1) break;  // once no dot is left, every further search finds none
  }
  int o = TextFindReverse(u, ".", m);
  if (rootDomain) return TextRight(u, length - o);
  if (o != -1) {
    int o2 = TextFindReverse(u, ".", o);
    if (o2 != -1) return TextRight(u, length - o2);
  }
  return u;
}

}  // namespace

Text TextBetween(const Text& text, const Text& startMark, const Text& endMark,
                 std::optional<std::int32_t> startPosition, std::optional<bool> ignoreCase) {
  const Text start = ReplaceQuoteWord(startMark);
  const Text end = ReplaceQuoteWord(endMark);
  const bool fold = ignoreCase.value_or(false);
  int s = TextFind(text, start, startPosition.value_or(0), fold);
  // The end mark is sought only behind the start mark; a missing start leaves s at -1, which is
  // rejected below.
  if (s != -1) s += static_cast<int>(start.size());
  int e = TextFind(text, end, s, fold);
  if (s == -1 || e == -1) return Text();
  return TextMid(text, s, e - s);
}

Text TextAfterColon(const Text& text) {
  int colon = TextFind(text, ":");
  if (colon == -1) return Text();
  // TextRight keeps the characters after the colon: "Port: 80" has 8, colon at 5, giving " 80"
  // before trimming.
  return TextTrim(TextRight(text, static_cast<int>(text.size()) - colon));
}

Text UrlHost(const Text& url, std::optional<bool> rootDomain, std::optional<bool> keepPort,
             std::optional<std::int32_t> labelCount) {
  const bool root = rootDomain.value_or(false);
  Text host = labelCount ? HostByLabelCount(url, root, *labelCount) : HostBySchemes(url, root);
  return DropPort(host, keepPort.value_or(false));
}

std::int32_t UrlPort(const Text& url) {
  Text host = UrlHost(url, false, true);
  int colon = TextFindReverse(host, ":");
  // The last colon is used: "example.com:8080" has 16 characters, colon at 12, so "8080".
  if (colon != -1) return TextToInt(TextRight(host, static_cast<int>(host.size()) - colon));
  return TextToLower(TextLeft(url, 5)) == "https" ? 443 : 80;
}

Text UrlPath(const Text& url) {
  const Text host = UrlHost(url);
  // The host is looked for where UrlHost took it from, behind the scheme, so that a host whose
  // letters also spell part of the scheme (such as "h" or "tt") is not found inside it, and an
  // empty host stands right behind the scheme.
  int afterScheme = 1;
  if (TextToLower(TextLeft(url, 8)) == "https://") {
    afterScheme = 9;
  } else {
    int scheme = TextFind(url, "http://", 1, true);
    if (scheme != -1) afterScheme = scheme + 7;
  }
  int a = host.empty() ? afterScheme : TextFind(url, host, afterScheme, true);
  int b = TextFind(url, "/", a, true);
  if (b < 1) return "/";
  return TextRight(url, static_cast<int>(url.size()) - b + 1);
}

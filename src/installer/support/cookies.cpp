#include "installer/support/cookies.h"

namespace {

const char kDeletedSuffix[] = "=deleted";
const char kJoin[] = "; ";

// Drops the last `count` bytes; a shorter text becomes empty.
Text DropLast(const Text& text, int count) { return TextLeft(text, static_cast<int>(text.size()) - count); }

}  // namespace

Text MergeCookies(Text& cookies, Text& receivedCookies) {
  cookies = TextRemoveBlanks(cookies);
  receivedCookies = TextRemoveBlanks(receivedCookies);
  const TextList sent = TextSplit(cookies, ";");
  TextList merged = TextSplit(receivedCookies, ";");

  // The list grows while it is searched, so of several sent cookies with one name the first wins.
  for (int i = 1; i <= sent.Count(); ++i) {
    if (!CookieListHasName(merged, CookieName(sent.At(i)))) merged.Append(sent.At(i));
  }

  const Text deleted = kDeletedSuffix;
  cookies.clear();
  for (int i = 1; i <= merged.Count(); ++i) {
    const Text& cookie = merged.At(i);
    if (TextRight(cookie, static_cast<int>(deleted.size())) == deleted) continue;  // shorter texts never match
    cookies += cookie;
    cookies += kJoin;
  }
  cookies = DropLast(cookies, 2);
  cookies = RemoveDuplicates(cookies, kJoin);
  return cookies;
}

Text CookieName(const Text& cookie) {
  int equals = TextFind(cookie, "=");
  return TextTrim(equals == -1 ? cookie : TextLeft(cookie, equals - 1));
}

bool CookieListHasName(const TextList& cookieList, const Text& name) {
  for (int i = 1; i <= cookieList.Count(); ++i) {
    if (CookieName(cookieList.At(i)) == name) return true;
  }
  return false;
}

Text RemoveDuplicates(const Text& text, const Text& separator) {
  const TextList pieces = TextSplit(text, separator);
  TextList seen;
  Text result;
  for (int i = 1; i <= pieces.Count(); ++i) {
    const Text& piece = pieces.At(i);
    if (IndexOfText(seen, piece) != -1) continue;
    seen.Append(piece);
    result += piece;
    result += separator;
  }
  return DropLast(result, static_cast<int>(separator.size()));
}

int IndexOfText(const TextList& texts, const Text& text) {
  for (int i = 1; i <= texts.Count(); ++i) {
    if (texts.At(i) == text) return i;
  }
  return -1;
}

#include "runtime/text.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool MatchesAt(const Text& text, std::size_t at, const Text& sought, bool ignoreCase) {
  if (at + sought.size() > text.size()) return false;
  for (std::size_t k = 0; k < sought.size(); ++k) {
    unsigned char a = static_cast<unsigned char>(text[at + k]);
    unsigned char b = static_cast<unsigned char>(sought[k]);
    if (ignoreCase ? FoldAscii(a) != FoldAscii(b) : a != b) return false;
  }
  return true;
}

// Width of the character that starts at `at`: 2 for a lead byte followed by a trail byte.
std::size_t CharWidth(const Text& text, std::size_t at) {
  return (IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size()) ? 2 : 1;
}

bool IsBlankAt(const Text& text, std::size_t at, std::size_t* width) {
  if (text[at] == ' ') { *width = 1; return true; }
  if (static_cast<unsigned char>(text[at]) == 0xA1 && at + 1 < text.size() &&
      static_cast<unsigned char>(text[at + 1]) == 0xA1) {
    *width = 2;
    return true;
  }
  return false;
}

Text MapAsciiLetters(const Text& text, char from, char to) {
  Text out = text;
  for (std::size_t i = 0; i < out.size(); i += CharWidth(out, i)) {
    if (out[i] >= from && out[i] <= static_cast<char>(from + 25)) out[i] = static_cast<char>(out[i] - from + to);
  }
  return out;
}

}  // namespace

int TextFind(const Text& text, const Text& sought, int start, bool ignoreCase) {
  if (start < 1) start = 1;
  std::size_t from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return -1;
  // The platform's search reports an empty sought text at the text's first byte, not at the
  // start position; a start mark left empty therefore cuts from the beginning.
  if (sought.empty()) return 1;
  // Walk characters from the beginning so that a start inside a double-byte character never
  // makes a trail byte the first byte of a match.
  for (std::size_t i = 0; i < text.size(); i += CharWidth(text, i)) {
    if (i < from) continue;
    if (MatchesAt(text, i, sought, ignoreCase)) return static_cast<int>(i + 1);
  }
  return -1;
}

int TextFindReverse(const Text& text, const Text& sought, std::optional<int> before) {
  std::size_t limit = text.size() + 1;  // a match must end before this 1-based position
  if (before) {
    if (*before <= 1) return -1;
    if (static_cast<std::size_t>(*before) <= text.size()) limit = static_cast<std::size_t>(*before);
  }
  int found = -1;
  for (std::size_t i = 0; i < text.size(); i += CharWidth(text, i)) {
    if (i + 1 + sought.size() > limit) break;
    if (MatchesAt(text, i, sought, false)) found = static_cast<int>(i + 1);
  }
  return found;
}

bool TextContains(const Text& text, const Text& sought, bool ignoreCase) {
  return TextFind(text, sought, 1, ignoreCase) != -1;
}

bool TextEndsWith(const Text& text, const Text& suffix) {
  if (suffix.empty() || suffix.size() > text.size()) return false;
  return TextFindReverse(text, suffix) == static_cast<int>(text.size() - suffix.size() + 1);
}

Text TextLeft(const Text& text, int count) {
  if (count <= 0) return Text();
  return text.substr(0, static_cast<std::size_t>(count));
}

Text TextRight(const Text& text, int count) {
  if (count <= 0) return Text();
  if (static_cast<std::size_t>(count) >= text.size()) return text;
  return text.substr(text.size() - static_cast<std::size_t>(count));
}

Text TextMid(const Text& text, int position, int count) {
  if (position < 1 || static_cast<std::size_t>(position) > text.size() || count <= 0) return Text();
  return text.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(count));
}

Text TextToLower(const Text& text) { return MapAsciiLetters(text, 'A', 'a'); }
Text TextToUpper(const Text& text) { return MapAsciiLetters(text, 'a', 'A'); }

Text TextReplaceAll(const Text& text, const Text& sought, const Text& replacement) {
  if (sought.empty()) return text;
  Text out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (MatchesAt(text, i, sought, false)) {
      out += replacement;
      i += sought.size();
      continue;
    }
    std::size_t w = CharWidth(text, i);
    out.append(text, i, w);
    i += w;
  }
  return out;
}

TextList TextSplit(const Text& text, const Text& separator) {
  TextList parts;
  if (text.empty()) return parts;
  if (separator.empty()) {
    parts.Append(text);
    return parts;
  }
  std::size_t pieceStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (MatchesAt(text, i, separator, false)) {
      parts.Append(text.substr(pieceStart, i - pieceStart));
      i += separator.size();
      pieceStart = i;
      continue;
    }
    i += CharWidth(text, i);
  }
  if (pieceStart < text.size()) parts.Append(text.substr(pieceStart));
  return parts;
}

Text TextTrim(const Text& text) {
  // Leading blanks: walk characters from the front.
  std::size_t begin = 0, width = 0;
  while (begin < text.size() && IsBlankAt(text, begin, &width)) begin += width;
  // Trailing blanks: the end of the last non-blank character, found walking forward so a trail
  // byte A1 of another character is never taken for half a full-width space.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    if (IsBlankAt(text, i, &width)) {
      i += width;
    } else {
      i += CharWidth(text, i);
      end = i;
    }
  }
  return text.substr(begin, end - begin);
}

Text TextRemoveBlanks(const Text& text) {
  Text out;
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (IsBlankAt(text, i, &width)) {
      i += width;
      continue;
    }
    std::size_t w = CharWidth(text, i);
    out.append(text, i, w);
    i += w;
  }
  return out;
}

std::int32_t TextToInt(const Text& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

Text IntToText(std::int64_t value) { return std::to_string(value); }

Text BytesToText(const Bytes& bytes) {
  const unsigned char* data = bytes.data();
  std::size_t n = bytes.size();
  const void* zero = n ? std::memchr(data, 0, n) : nullptr;
  if (zero) n = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - data);
  return Text(reinterpret_cast<const char*>(data), n);
}

Bytes TextToBytes(const Text& text) { return Bytes(text.begin(), text.end()); }

bool BytesAppend(Bytes& bytes, const unsigned char* data, std::size_t count) {
  // The run time's one catch: the vector's growth reports a failed allocation by throwing, and
  // its strong guarantee leaves the bytes as they were.
  try {
    bytes.insert(bytes.end(), data, data + count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// Texts, bytes and one-based lists, with the text operations every layer uses.
//
// A Text holds bytes in the ANSI code page (GBK, 936, on the machines the program is made for;
// base/wide_text.h converts them); an absent text is the empty text. Positions are
// 1-based byte positions and lengths count bytes; a search that finds nothing gives -1.
// Searching, replacing, splitting, trimming and case conversion step over a double-byte
// character (a byte of 0x80 or above and the byte after it) as a whole, so that no match
// begins on a trail byte and no trail byte is changed. Cutting by position counts bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/error_numbers.h"
#include "runtime/exit.h"

using Text = std::string;
using Bytes = std::vector<unsigned char>;

// A list read through a one-based accessor. Reading past the count, or below 1, is the run
// time's fatal error, exactly as the platform would raise it; the system's own logic only
// reads elements the count holds.
template <typename T>
class OneBasedList {
 public:
  OneBasedList() = default;
  explicit OneBasedList(std::vector<T> items) : items_(std::move(items)) {}

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const T& At(int index) const { return items_[Checked(index)]; }
  T& At(int index) { return items_[Checked(index)]; }
  void Append(T item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }
  const std::vector<T>& Items() const { return items_; }

 private:
  std::size_t Checked(int index) const {
    if (index < 1) RtReportError(kRtErrorIndexBelowOne);
    if (index > Count()) RtReportError(kRtErrorIndexPastEnd);
    return static_cast<std::size_t>(index - 1);
  }
  std::vector<T> items_;
};

using TextList = OneBasedList<Text>;
using BytesList = OneBasedList<Bytes>;
using IntList = OneBasedList<std::int32_t>;

// True for a byte that begins a double-byte character.
inline bool IsLeadByte(unsigned char byte) { return byte >= 0x80; }

// Searching. A start below 1 counts as 1; a start beyond the last byte finds nothing. An empty
// sought text gives 1 (the first byte, whatever the start) whenever a byte lies at or after the
// start, else -1. ignoreCase folds A-Z/a-z only.
int TextFind(const Text& text, const Text& sought, int start = 1, bool ignoreCase = false);
// The last occurrence lying wholly before `before`; without it the whole text is searched.
// A `before` of 1 or less finds nothing; one beyond the end searches the whole text.
int TextFindReverse(const Text& text, const Text& sought, std::optional<int> before = std::nullopt);
bool TextContains(const Text& text, const Text& sought, bool ignoreCase = false);
// True when the text's last characters are `suffix`: a trail byte equal to the suffix's last
// byte (a GBK character ending in 5C when the suffix is "\") does not count.
bool TextEndsWith(const Text& text, const Text& suffix);

// Cutting by byte position.
Text TextLeft(const Text& text, int count);
Text TextRight(const Text& text, int count);
Text TextMid(const Text& text, int position, int count);

// Case conversion of the ASCII letters; double-byte characters stay as they are.
Text TextToLower(const Text& text);
Text TextToUpper(const Text& text);

// Replaces every occurrence, scanning from the left, never overlapping. An empty sought text
// replaces nothing.
Text TextReplaceAll(const Text& text, const Text& sought, const Text& replacement);

// Every piece between separators is an element, empty ones too; a separator at the start gives
// an empty first element; the piece after the last separator counts only when not empty; a
// text without the separator is one element; the empty text gives none. An empty separator
// gives the whole text as one element.
TextList TextSplit(const Text& text, const Text& separator);

// Blanks are the space and the full-width space (A1 A1). Tabs, CR and LF are not blanks.
Text TextTrim(const Text& text);
Text TextRemoveBlanks(const Text& text);

// Decimal text to integer: leading white space skipped, an optional sign, digits up to the first
// other character; no digits give 0. No range check: the value wraps like a 32-bit register.
std::int32_t TextToInt(const Text& text);
Text IntToText(std::int64_t value);

// Bytes up to (not including) the first zero byte, or all of them when there is none.
Text BytesToText(const Bytes& bytes);
// The text's bytes, without a terminator.
Bytes TextToBytes(const Text& text);
// Appends `count` bytes. False, with the bytes as they were, when no more memory can be had:
// a body of any size that an answer brings must not end the process.
bool BytesAppend(Bytes& bytes, const unsigned char* data, std::size_t count);

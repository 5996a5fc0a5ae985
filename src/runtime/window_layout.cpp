/*
 * Parses the layout table carried as RCDATA. The UTF-8 bytes are converted to the code page and
 * split into lines, and each non-blank, non-'#' line is split on '|' into an 11-field LayoutEntry.
 * A "window" entry starts a new WindowLayout, and every later entry joins its controls, so the
 * table's order decides which window owns a control. Lookups scan the pairs in order, and the
 * first matching key wins.
 */
#include "runtime/window_layout.h"

#include <windows.h>

#include "base/wide_text.h"
#include "skinkit/rcdata_resource.h"

namespace {

bool ParseHex(const Text& text, std::uint32_t& value) {
  Text digits = TextToLower(TextTrim(text));
  // The "0x" prefix is optional and any case is accepted; at most 8 digits are allowed, so the
  // value fits in 32 bits. For example, "0xFF00" gives 65280.
  if (TextLeft(digits, 2) == "0x") digits = TextMid(digits, 3, static_cast<int>(digits.size()));
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

bool ParseNumber(const Text& text, int& value) {
  Text t = TextTrim(text);
  if (t.empty()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (!(t[i] >= '0' && t[i] <= '9') && !(i == 0 && t[i] == '-')) return false;
  value = TextToInt(t);
  return true;
}

// "key=value; key=value" (or "-"): the pairs, values kept as written (trimmed).
bool ParsePairs(const Text& field, std::vector<std::pair<Text, Text>>& pairs) {
  Text all = TextTrim(field);
  if (all == "-") return true;
  TextList items = TextSplit(all, ";");
  for (int i = 1; i <= items.Count(); ++i) {
    Text item = TextTrim(items.At(i));
    if (item.empty()) continue;
    int eq = TextFind(item, "=");
    // Positions count from 1, since TextLeft(item, eq - 1) takes the key; an "=" in first place
    // would leave the key empty, so it is refused.
    if (eq < 2) return false;
    pairs.emplace_back(TextTrim(TextLeft(item, eq - 1)), TextTrim(TextMid(item, eq + 1, static_cast<int>(item.size()))));
  }
  return true;
}

bool ParseLine(const Text& line, LayoutEntry& entry) {
  TextList fields = TextSplit(line, "|");
  // The fields in order are hex id, name, identifier, kind, left, top, width, height, values,
  // skins and events. A '|' inside a value adds a field and causes the line to be rejected.
  if (fields.Count() != 11) return false;
  if (!ParseHex(fields.At(1), entry.id)) return false;
  entry.name = TextTrim(fields.At(2));
  entry.identifier = TextTrim(fields.At(3));
  entry.kind = TextTrim(fields.At(4));
  if (entry.name.empty() || entry.identifier.empty() || entry.kind.empty()) return false;
  if (!ParseNumber(fields.At(5), entry.left) || !ParseNumber(fields.At(6), entry.top) ||
      !ParseNumber(fields.At(7), entry.width) || !ParseNumber(fields.At(8), entry.height))
    return false;
  if (!ParsePairs(fields.At(9), entry.values)) return false;

  std::vector<std::pair<Text, Text>> skins;
  if (!ParsePairs(fields.At(10), skins)) return false;
  for (auto& skin : skins) {
    // Each skin value is a comma list, such as "close=c1.png, c2.png, -", and each name in it is
    // trimmed.
    TextList pictures = TextSplit(skin.second, ",");
    TextList trimmed;
    for (int i = 1; i <= pictures.Count(); ++i) trimmed.Append(TextTrim(pictures.At(i)));
    entry.skins.emplace_back(skin.first, trimmed);
  }

  std::vector<std::pair<Text, Text>> events;
  if (!ParsePairs(fields.At(11), events)) return false;
  for (auto& event : events) {
    int number = 0;
    if (!ParseNumber(event.first, number) || event.second.empty()) return false;
    entry.events.emplace_back(number, event.second);
  }
  return true;
}

}  // namespace

bool LayoutEntry::HasValue(const Text& key) const {
  for (const auto& v : values)
    if (v.first == key) return true;
  return false;
}

Text LayoutEntry::Value(const Text& key, const Text& fallback) const {
  for (const auto& v : values)
    if (v.first == key) return v.second;
  return fallback;
}

std::int32_t LayoutEntry::IntValue(const Text& key, std::int32_t fallback) const {
  // A present key always goes through TextToInt, even when its text is not numeric; the fallback
  // applies only when the key is missing.
  return HasValue(key) ? TextToInt(Value(key)) : fallback;
}

std::uint32_t LayoutEntry::ColourValue(const Text& key, std::uint32_t fallback) const {
  std::uint32_t rgb = 0;
  if (!HasValue(key) || !ParseHex(Value(key), rgb)) return fallback;
  // Swaps red and blue: 0x123456 becomes 0x563412. The top byte of an 8-digit value is dropped.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

TextList LayoutEntry::Skin(const Text& group) const {
  for (const auto& s : skins)
    if (s.first == group) return s.second;
  return TextList();
}

bool ParseWindowLayouts(const std::string& utf8, std::vector<WindowLayout>& layouts, int* badLine) {
  layouts.clear();
  // The table is read in the program's code page, so that the text operations step over Chinese characters whole.
  Text text;
  if (Utf8ToAnsi(utf8, text) == Utf8ToAnsiResult::kInvalid) {
    // 0 marks text that is not valid UTF-8, since real lines are counted from 1.
    if (badLine) *badLine = 0;
    return false;
  }
  TextList lines = TextSplit(TextReplaceAll(text, "\r", ""), "\n");
  // n also counts blank and comment lines, so badLine matches the line number in the file.
  for (int n = 1; n <= lines.Count(); ++n) {
    Text line = TextTrim(lines.At(n));
    if (line.empty() || line[0] == '#') continue;
    LayoutEntry entry;
    bool ok = ParseLine(line, entry);
    if (ok && entry.kind == "window") {
      layouts.push_back(WindowLayout{entry, {}});
    } else if (ok && !layouts.empty()) {
      layouts.back().controls.push_back(entry);
    } else {
      if (badLine) *badLine = n;
      layouts.clear();
      return false;
    }
  }
  // A table with no window fails without setting badLine.
  return !layouts.empty();
}

bool LoadWindowLayouts(std::vector<WindowLayout>& layouts) {
  const skin::ResourceBytes resource = skin::RcDataResource(::GetModuleHandleW(nullptr), "WINDOW_LAYOUT");
  if (!resource.data) return false;
  // The resource bytes are copied with an explicit size, so they need no terminator.
  return ParseWindowLayouts(std::string(static_cast<const char*>(resource.data), resource.size), layouts);
}

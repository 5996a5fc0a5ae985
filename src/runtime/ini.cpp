#include "runtime/ini.h"

#include <windows.h>

#include <cstddef>
#include <vector>

#include "runtime/files.h"

// The INI file is written as a whole through RtWriteFile rather than by
// WritePrivateProfileStringA, which opens the file by its name and so writes through a link
// placed there. What the file held is kept, as WritePrivateProfileStringA keeps it: section and
// key are found without regard to ASCII letter case and the blanks around them, the first
// section of the name counts, and a key is written once.
namespace {

bool SameName(const Text& a, const Text& b) { return TextToUpper(TextTrim(a)) == TextToUpper(TextTrim(b)); }

// True when the line opens a section; `name` gets the text between "[" and "]".
bool OpensSection(const Text& line, Text& name) {
  const Text trimmed = TextTrim(line);
  if (TextLeft(trimmed, 1) != "[") return false;
  const int close = TextFind(trimmed, "]");
  const int end = close == -1 ? static_cast<int>(trimmed.size()) + 1 : close;
  name = TextMid(trimmed, 2, end - 2);
  return true;
}

bool NamesKey(const Text& line, const Text& key) {
  const int equals = TextFind(line, "=");
  return equals != -1 && SameName(TextLeft(line, equals - 1), key);
}

Text Joined(const std::vector<Text>& lines) {
  Text text;
  for (const Text& line : lines) text += line + "\r\n";
  return text;
}

Text WithValue(const Text& existing, const Text& section, const Text& key, const Text& value) {
  const TextList rawLines = TextSplit(existing, "\n");
  std::vector<Text> lines;
  for (const Text& line : rawLines.Items()) {
    lines.push_back(TextEndsWith(line, "\r") ? TextLeft(line, static_cast<int>(line.size()) - 1) : line);
  }
  const Text entry = key + "=" + value;
  bool sectionFound = false;
  std::size_t insertAt = 0;  // after the section's last line that is not blank
  for (std::size_t index = 0; index < lines.size(); ++index) {
    Text name;
    if (OpensSection(lines[index], name)) {
      if (sectionFound) break;  // the section ends here
      sectionFound = SameName(name, section);
      insertAt = index + 1;
    } else if (sectionFound && NamesKey(lines[index], key)) {
      lines[index] = entry;
      return Joined(lines);
    } else if (sectionFound && !TextTrim(lines[index]).empty()) {
      insertAt = index + 1;
    }
  }
  if (sectionFound) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  return Joined(lines);
}

}  // namespace

int RtWriteIniValue(const Text& file, const Text& section, const Text& key, const Text& value) {
  if (file.empty()) return 0;
  const Bytes existing = ReadFileUnlessLink(file);
  return RtWriteFile(file, TextToBytes(WithValue(Text(existing.begin(), existing.end()), section, key, value)));
}

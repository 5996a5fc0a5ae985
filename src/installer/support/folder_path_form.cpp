#include "installer/support/folder_path_form.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/call_text.h"
#include "base/wide_text.h"
#include "runtime/path_text.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

Text FoldBackslashRuns(const Text& path) {
  // A network path keeps its leading pair; everything after it is folded.
  const bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  Text rest = network ? path.substr(2) : path;
  for (;;) {
    Text folded = TextReplaceAll(rest, "\\\\", "\\");
    if (folded == rest) break;
    rest = folded;
  }
  return network ? Text("\\\\") + rest : rest;
}

// \\?\C:\x, \\.\C:\x and \??\C:\x all open C:\x; \\?\UNC\server\share opens \\server\share.
// Other device paths (volumes by name, devices) stay as they are: the text cannot tell where
// they lead, opening them can.
Text WithoutDevicePrefix(Text path) {
  for (;;) {
    path = FoldBackslashRuns(path);
    const Text prefix = TextLeft(path, 4);
    if (prefix != "\\\\?\\" && prefix != "\\\\.\\" && prefix != "\\??\\") return path;
    const Text rest = path.substr(4);
    if (TextFind(rest, "UNC\\", 1, true) == 1) {
      path = "\\\\" + rest.substr(4);
    } else if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
      path = rest;
    } else {
      return path;
    }
  }
}

Text LongPath(const Text& path) {
  const std::wstring wide = AnsiToWide(path);
  const std::wstring longPath = WideCallText([&wide](wchar_t* buffer, DWORD size) {
    return ::GetLongPathNameW(wide.c_str(), buffer, size);
  });
  // A folder that does not exist (yet) keeps its name as written.
  return longPath.empty() ? path : WideToAnsi(longPath.c_str());
}

Text SystemWindowsFolder() {
  return WithoutFinalBackslashes(WideToAnsi(WideCallText([](wchar_t* buffer, DWORD size) {
    return static_cast<DWORD>(::GetSystemWindowsDirectoryW(buffer, size));
  }).c_str()));
}

// A part of a path as Windows finds the file: without a stream suffix ("name:stream",
// "name::$INDEX_ALLOCATION") and without trailing dots and spaces. ".." (also written ".. ")
// stays, for the caller to step up; "." and a part of dots alone become empty.
Text TidyPart(Text part) {
  const int colon = TextFind(part, ":");
  if (colon > 0) part = TextLeft(part, colon - 1);
  while (TextEndsWith(part, " ")) part.pop_back();
  if (part == "..") return part;
  while (TextEndsWith(part, ".") || TextEndsWith(part, " ")) part.pop_back();
  return part;
}

// The local folder a network root stands for when its share is administrative: "C$" is the
// drive, "ADMIN$" the Windows folder. Any other root stays as it is.
Text LocalRoot(const Text& root, const Text& share) {
  const Text name = TidyPart(share);
  if (name.size() == 2 && IsAsciiLetter(name[0]) && name[1] == '$') return Text(1, name[0]) + ":";
  if (TextToLower(name) == "admin$") {
    const Text windows = SystemWindowsFolder();
    if (!windows.empty()) return windows;
  }
  return root;
}

// A full path's root ("C:", "\\server\share" or a local folder that an administrative share
// stands for) followed by its tidied parts, "." and ".." resolved, without a final "\".
Text TidyFullPath(const Text& full) {
  Text root;
  std::vector<Text> rest;
  if (TextLeft(full, 2) == "\\\\") {
    const std::vector<Text> pieces = TextSplit(full.substr(2), "\\").Items();
    const Text server = pieces.empty() ? Text() : pieces[0];
    const Text share = pieces.size() < 2 ? Text() : pieces[1];
    root = "\\\\" + server + (share.empty() ? Text() : "\\" + share);
    if (!share.empty()) root = LocalRoot(root, share);
    if (pieces.size() > 2) rest.assign(pieces.begin() + 2, pieces.end());
  } else if (full.size() >= 2 && full[1] == ':') {
    root = TextLeft(full, 2);
    rest = TextSplit(full.substr(2), "\\").Items();
  } else {
    rest = TextSplit(full, "\\").Items();
  }
  std::vector<Text> parts;
  for (const Text& piece : rest) {
    const Text part = TidyPart(piece);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty()) {
      parts.push_back(part);
    }
  }
  Text tidy = root;
  for (const Text& part : parts) tidy += "\\" + part;
  return tidy;
}

}  // namespace

Text NormalizeFolderPath(const Text& path) {
  if (path.empty()) return Text();
  // With a final "\", as the install joins file names to it.
  const Text asUsed = WithFinalBackslash(TextReplaceAll(path, "/", "\\"));
  const Text full = FullPath(WithoutDevicePrefix(asUsed));
  if (full.empty()) return Text();
  const Text tidy = TidyFullPath(FoldBackslashRuns(full));
  if (tidy.empty()) return Text();
  return TextToLower(WithoutFinalBackslashes(FoldBackslashRuns(LongPath(tidy + "\\"))));
}

bool IsRootFolderForm(const Text& form) {
  if (form.size() == 2 && form[1] == ':') return true;
  if (TextLeft(form, 2) != "\\\\") return false;
  const int serverEnd = TextFind(form, "\\", 3);
  return serverEnd < 0 || TextFind(form, "\\", serverEnd + 1) < 0;
}

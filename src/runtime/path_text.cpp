/*
 * Edits ANSI path texts through the run time's double-byte-aware search, so a GBK trail byte 5C
 * never counts as "\".
 */
#include "runtime/path_text.h"

#include <windows.h>

#include "base/full_path.h"
#include "base/shell_library.h"
#include "base/wide_text.h"

Text WithFinalBackslash(Text path) {
  if (!TextEndsWith(path, "\\")) path += "\\";
  return path;
}

Text WithoutFinalBackslashes(Text path) {
  while (TextEndsWith(path, "\\")) path.pop_back();
  return path;
}

Text WithoutOneFinalBackslash(Text path) {
  if (TextEndsWith(path, "\\")) path.pop_back();
  return path;
}

// TextFindReverse gives a 1-based position, so cutting that many bytes keeps the "\": "C:\a\b.txt"
// has it at 5 and gives "C:\a\".
Text PathFolder(const Text& path) {
  const int slash = TextFindReverse(path, "\\");
  return slash == -1 ? Text() : TextLeft(path, slash);
}

Text FileTitle(const Text& path, std::optional<bool> keepExtension) {
  Text name = shell::PathFindFileNameA(path.c_str());
  if (keepExtension.value_or(false)) return name;
  Text extension = FileExtension(name);
  // Cuts the extension's length off the name, so "b.tar.gz" loses only ".gz".
  return TextLeft(name, static_cast<int>(name.size() - extension.size()));
}

Text FileExtension(const Text& path) { return Text(shell::PathFindExtensionA(path.c_str())); }

Text FullPath(const Text& path) {
  return WideToAnsi(WideFullPath(AnsiToWide(path)).c_str());
}

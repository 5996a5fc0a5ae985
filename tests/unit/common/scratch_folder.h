// A fresh folder under the temporary folder for one test, removed with everything in it
// (read-only and hidden files too) when the owner goes. Also small file helpers that read the
// outcome the way Windows sees it.
#pragma once

#include <windows.h>

#include <vector>

#include "runtime/text.h"

class ScratchFolder {
 public:
  // `tag` becomes part of the folder's name; it may hold GBK characters.
  explicit ScratchFolder(const Text& tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path, without a final "\".
  const Text& Path() const { return path_; }
  // Path() + "\" + relative.
  Text operator/(const Text& relative) const { return path_ + "\\" + relative; }

 private:
  Text path_;
};

// Deletes a folder tree; reparse points are removed, never followed.
void RemoveTree(const Text& path);

bool FileExistsAt(const Text& path);
bool FolderExistsAt(const Text& path);
// The names directly inside a folder (without "." and ".."), sorted.
std::vector<Text> FolderNames(const Text& folder);
bool WriteWholeFile(const Text& path, const Bytes& bytes);

// The install folder, held from the moment it is judged to the end of the install.
//
// The folder is judged by its name, and used by its name: a name that leads elsewhere between
// the two (the folder renamed and a link to the Windows folder put in its place) would have
// the install clean and write a folder nobody judged. So the folder is held open without
// sharing its deletion, which makes Windows refuse to rename, delete or replace it (and every
// folder above it). Wine refuses it for the folder itself only, and a program outside Wine is
// refused nothing: before each step the install asks whether the name still leads to the
// folder held.
#pragma once

#include <windows.h>

#include "base/handles.h"
#include "runtime/text.h"

class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Holds the folder that `path` leads to (after every link), as the install joins file names
  // to it (with a final "\"). False, holding nothing, when it opens no folder.
  bool Hold(const Text& path);
  void Release() { folder_.Reset(); }
  bool Held() const { return folder_.Valid(); }
  HANDLE Handle() const { return folder_.Get(); }

  // True when `path`, opened afresh, is the folder held: the same volume and file id.
  bool StillLeadsHere(const Text& path) const;

 private:
  UniqueFileHandle folder_;
};

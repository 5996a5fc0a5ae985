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

#include <atomic>

#include "base/handles.h"
#include "runtime/file_replace.h"
#include "runtime/text.h"

class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Holds the folder that `path` leads to (after every link), as the install joins file names
  // to it (with a final "\"), and keeps `path` as the name that names below it are joined to.
  // False, holding nothing, when it opens no folder.
  bool Hold(const Text& path);
  void Release();
  bool Held() const { return folder_.Valid(); }
  HANDLE Handle() const { return folder_.Get(); }
  const Text& Name() const { return name_; }

  // True when `path`, opened afresh, is the folder held: the same volume and file id.
  bool StillLeadsHere(const Text& path) const;

  // Whether the name it was held by still leads here. Once it led elsewhere, the folder stays
  // lost until it is held anew: a name swapped back is not trusted again, and nothing more is
  // done below it. Safe from any thread while nobody holds or releases meanwhile.
  bool StillHeld() const;
  bool Lost() const { return lost_; }

  // Every name below the folder is joined here, right after asking StillHeld, so that no deletion
  // or move can go through a name that leads elsewhere now. `relative` is a name below the folder
  // ("a.exe", "sub\a.exe", or a mask to list). The joined name, or the empty text when the folder
  // is lost.
  Text NameBelow(const Text& relative) const;
  // As DeleteFileAsName; false, deleting nothing, when the folder is lost.
  bool DeleteFileBelow(const Text& relative, ReadOnlyFile readOnly) const;
  // As RemoveFolderAsName; false when the folder is lost.
  bool RemoveFolderBelow(const Text& relative) const;
  // As MoveFileOver, from one name below the folder to another; false when the folder is lost.
  bool MoveFileBelow(const Text& from, const Text& to) const;
  // As HoldFolderLevel; a missing level is made first (one level, never through a link) when
  // `makeMissing`. kOther when the folder is lost.
  FolderLevel HoldFolderBelow(const Text& relative, UniqueFileHandle& held, bool makeMissing) const;

 private:
  UniqueFileHandle folder_;
  Text name_;
  mutable std::atomic<bool> lost_{false};
};

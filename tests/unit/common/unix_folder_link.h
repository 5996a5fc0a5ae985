// Folder links for tests under Wine. Wine makes neither junctions nor symbolic links through
// the Windows API, but a Unix symbolic link inside the prefix's drive shows to Windows programs
// as a folder with a reparse point, and Windows calls follow it to its target. The link is made
// and removed on the Linux side, by running the Unix ln and rm, which Wine starts like any
// program.
#pragma once

#include <string>

#include "runtime/text.h"

// True when this program runs under Wine (its kernel32 can name a file's Unix path).
bool RunsUnderWine();

class UnixFolderLink {
 public:
  // Makes the folder link `link` (a Windows path in an existing folder, where nothing is yet;
  // its name in ASCII) point at `target` (a Windows path, usually of a folder; its last part
  // may be missing, its name then in ASCII too).
  UnixFolderLink(const Text& link, const Text& target);
  // Removes the link itself, never anything it leads to.
  ~UnixFolderLink();
  UnixFolderLink(const UnixFolderLink&) = delete;
  UnixFolderLink& operator=(const UnixFolderLink&) = delete;

  // True when Windows now finds something at the link's path (a link that Windows cannot
  // follow counts too).
  bool Made() const { return made_; }

 private:
  Text link_;
  std::string unixLink_;
  bool made_ = false;
};

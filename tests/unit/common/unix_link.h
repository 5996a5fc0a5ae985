// Links for tests of code that must never write through a link someone else placed. Under Wine
// a Windows program cannot make one (CreateSymbolicLinkW and junctions do nothing), but a Unix
// symbolic link made on the Linux side inside the prefix's drive works: a link to a folder
// shows as DIRECTORY|REPARSE_POINT, a link to a file shows as a plain file and is followed
// when opened. The links are made and removed by /bin/ln and /bin/rm, started through Wine.
#pragma once

#include "runtime/text.h"

// The Unix path of a Windows path, as Wine maps it (UTF-8); empty when not running under Wine.
std::string UnixPathOf(const Text& windowsPath);

// A Unix symbolic link at `link` (a Windows path whose name is free) to `target` (a Windows
// path naming an existing file or folder), removed again when the owner goes: the link itself
// or whatever has taken its name, never the target.
class UnixLink {
 public:
  UnixLink(const Text& link, const Text& target);
  ~UnixLink();
  UnixLink(const UnixLink&) = delete;
  UnixLink& operator=(const UnixLink&) = delete;

  // True when the link was made and shows under its name.
  bool Made() const { return made_; }

 private:
  Text link_;
  bool made_ = false;
};

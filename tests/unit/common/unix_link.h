// Links for tests of code that must never write through, clean through or be fooled by a link
// someone else placed. Under Wine a Windows program cannot make one (CreateSymbolicLinkW and
// junctions do nothing), but a Unix symbolic link made on the Linux side inside the prefix's
// drive works: a link to a folder shows as DIRECTORY|REPARSE_POINT and Windows calls follow it
// to its target; a link to a file shows as a plain file and is followed when opened. The links
// are made and removed by /bin/ln and /bin/rm, started through Wine.
#pragma once

#include <string>

#include "runtime/text.h"

// True when this program runs under Wine (its kernel32 can name a file's Unix path).
bool RunsUnderWine();

// The Unix path of a Windows path, as Wine maps it (UTF-8), also when its last part does not
// exist yet; empty when not running under Wine.
std::string UnixPathOf(const Text& windowsPath);

// A Unix symbolic link at `link` (a Windows path whose name is free, in an existing folder) to
// `target` (a Windows path; its last part may be missing, for a link that leads nowhere or to
// itself), removed again when the owner goes: the link itself or whatever has taken its name,
// never the target.
class UnixLink {
 public:
  UnixLink(const Text& link, const Text& target);
  ~UnixLink();
  UnixLink(const UnixLink&) = delete;
  UnixLink& operator=(const UnixLink&) = delete;

  // True when the link was made and Windows finds something under its name (a link that
  // Windows cannot follow counts too).
  bool Made() const { return made_; }

 private:
  Text link_;
  bool made_ = false;
};

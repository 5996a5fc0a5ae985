// The downloaded update archive never goes straight into the install folder. It is unpacked
// into a staging folder of our own inside the install folder, and its files replace the
// installed ones only when its application package is the one the update reply named. The
// reply itself is not authenticated, but an archive that does not match it changes nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/text.h"
#include "runtime/window.h"

// The most bytes an update may bring to the install folder's drive, as the archive downloaded and
// again as its files unpacked: 4 GiB, or less when the drive has less free (a mebibyte of it is
// kept free); 0 when the drive's free space cannot be had.
std::uint64_t UpdateRoom(const Text& installDir);

// installDir + "\gengxin.staging", without a final "\".
Text UpdateStagingFolder(const Text& installDir);

// Empties the staging folder and extracts the archive into it with the ZIP component. True when
// the extraction dealt with every entry and the staged "plnrapp.epk" exists and its upper-case
// MD5 (read in pieces, whatever its size) equals `expectedDigest`: the staged files may then be
// applied. The staging folder stays behind either way; RemoveUpdateStaging removes it.
// An archive is refused, with nothing unpacked, when its central directory declares more than
// 10,000 entries, or entries that unpack to more than UpdateRoom (declared sizes that add up
// past 64 bits count as too many); an entry whose data does not end at its declared size and
// CRC stops the extraction, and so do entries that write more than the declared total, counted
// as they are written. `keepGoing` is asked between entries and between pieces of one: false
// stops it.
// `installDirHeld` is asked before the staging folder is made, before each entry and before
// each entry's file is put under its name (which is joined to the install folder's name):
// false stops it too, and leaves what was staged before as it is.
bool StageUpdate(RtControlRef zipComponent, const Text& archivePath, const Text& installDir,
                 const Text& expectedDigest, const std::function<bool()>& keepGoing = [] { return true; },
                 const std::function<bool()>& installDirHeld = [] { return true; });

// Moves every staged file over its namesake in the install folder, keeping sub-folders
// (read-only targets are replaced too; one held open by a program stays as it is while the
// others are replaced). A local step, short next to the download and the extraction before it.
void ApplyStagedUpdate(const Text& installDir);

// StageUpdate, then ApplyStagedUpdate when it passed. True when the archive passed and its files
// were moved.
bool StageAndApplyUpdate(RtControlRef zipComponent, const Text& archivePath, const Text& installDir,
                         const Text& expectedDigest, const std::function<bool()>& keepGoing = [] { return true; });

// Deletes the staging folder with everything in it; nothing else. Links inside it are removed,
// never followed. `keepGoing` is asked before each name: false ends the removal there, and what
// is left stays for a later one (a close has no time for thousands of staged files). True when
// no staging folder is left.
bool RemoveUpdateStaging(const Text& installDir, const std::function<bool()>& keepGoing = [] { return true; });

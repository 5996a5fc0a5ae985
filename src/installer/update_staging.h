// The downloaded update archive never goes straight into the install folder. It is unpacked
// into a staging folder of our own inside the install folder, and its files replace the
// installed ones only when its application package is the one the update reply named. The
// reply itself is not authenticated, but an archive that does not match it changes nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "installer/support/held_folder.h"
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
// Whether the install folder's name still leads to the folder held is asked before the staging
// folder is emptied and made, before each name removed, before each entry and before each
// entry's file is put under its name: a name that leads elsewhere stops it, and leaves what was
// staged before as it is.
bool StageUpdate(RtControlRef zipComponent, const Text& archivePath, const HeldFolder& installFolder,
                 const Text& expectedDigest, const std::function<bool()>& keepGoing = [] { return true; });

// Moves every staged file over its namesake in the install folder, keeping sub-folders
// (read-only targets are replaced too; one held open by a program stays as it is while the
// others are replaced). A local step, short next to the download and the extraction before it.
// The install folder's name is asked about before each name: once it leads elsewhere, the update
// is abandoned with nothing more moved. True when every staged file moved.
bool ApplyStagedUpdate(const HeldFolder& installFolder);

// StageUpdate, then ApplyStagedUpdate when it passed. True when the archive passed and its files
// were moved.
bool StageAndApplyUpdate(RtControlRef zipComponent, const Text& archivePath, const HeldFolder& installFolder,
                         const Text& expectedDigest, const std::function<bool()>& keepGoing = [] { return true; });

// Deletes the staging folder with everything in it; nothing else. Links inside it are removed,
// never followed. `keepGoing` and whether the install folder's name still leads to the folder
// held are asked before each name: either's no ends the removal there, and what is left stays
// for a later one (a close has no time for thousands of staged files). True when no staging
// folder is left (or no folder is held).
bool RemoveUpdateStaging(const HeldFolder& installFolder,
                         const std::function<bool()>& keepGoing = [] { return true; });

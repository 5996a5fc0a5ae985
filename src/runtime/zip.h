// The run time's ZIP component.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/text.h"
#include "runtime/window.h"

// The ZIP component's event raised after each entry, with the percentage of entries done.
constexpr int kZipProgressEvent = 0;

// Extracts every entry of the archive into the destination folder, in central-directory order.
// 1 when every entry was dealt with, 0 when the extraction stopped at an entry (or the folder
// could not be made, or the file is no ZIP archive), -1 when the archive path is empty or names
// no existing file. Entries whose names would land outside the destination are not written.
//
// An archive from elsewhere is held to `guard`: `keepGoing`, asked between entries and between
// pieces of an entry, stops the extraction with 0 when it answers false; with `exactEntries`, an
// entry whose data does not end exactly at its declared size with its declared CRC (one that
// would inflate past it, say: its data is cut there and fails the CRC) stops it with 0 too. The
// bytes written are counted as they are written: once all entries together would pass
// `mostBytes`, the extraction stops with 0 before writing them.
//
// The entries are written by name, joined to the destination's name: `destinationHeld`, asked
// before the destination is made, before each entry and again before an entry's file is put in
// place under its name, stops the extraction with 0 when it answers false (the name, or one
// above it, now leads to another folder). What was written before stays where it is; nothing is
// removed through the name that leads elsewhere now.
struct ZipGuard {
  std::function<bool()> keepGoing;
  std::function<bool()> destinationHeld;
  bool exactEntries = false;
  std::uint64_t mostBytes = UINT64_MAX;
};
int ZipExtractAll(RtControlRef component, const Text& archivePath, const Text& destination,
                  const ZipGuard& guard = ZipGuard());

// What the archive's central directory declares: its number of entries and the bytes they
// unpack to, all together; a sum beyond 64 bits is held at UINT64_MAX. False when the file is no
// archive that can be read.
struct ZipDeclaredSize {
  std::uint64_t entries = 0;
  std::uint64_t unpackedBytes = 0;
};
bool ZipDeclaredSizes(const Text& archivePath, ZipDeclaredSize& declared);

// The run time's ZIP component.
#pragma once

#include "runtime/text.h"
#include "runtime/window.h"

// The ZIP component's event raised after each entry, with the percentage of entries done.
constexpr int kZipProgressEvent = 0;

// Extracts every entry of the archive into the destination folder, in central-directory order.
// 1 when every entry was dealt with, 0 when the extraction stopped at an entry (or the folder
// could not be made, or the file is no ZIP archive), -1 when the archive path is empty or names
// no existing file. Entries whose names would land outside the destination are not written.
int ZipExtractAll(RtControlRef component, const Text& archivePath, const Text& destination);

// The file functions the ZIP component gives minizip: reads through a buffer of its own over a
// Windows file handle. minizip asks for an entry's header fields a few bytes at a time, and for
// its compressed data in pieces, walking the central directory at the archive's end and the
// entries' data from its start in turns; without a buffer each of those asks is a system call.
// Two windows onto the file, one kept for each of the two places, make both walks sequential.
#pragma once

#include <ioapi.h>

// Fills `functions` with the buffered, read-only functions; the file name minizip passes on is
// a GBK path. Nothing is shared between archives opened through them.
void FillBufferedZipReadFunctions(zlib_filefunc64_def& functions);

#!/usr/bin/env python3
"""Writes the benchmark's large carried archive: the 17 files of a build's carried archive (its
sample archive, whose programs are real ones of the build's target), copied with their names,
contents, times, extra fields and attributes, followed by a few large files of incompressible bytes
in a folder of their own, so that the archive itself is about 200 MB. A setup carrying it
installs a tool that works as the ordinary one does, with a great deal more to write and unpack.
The same bytes on every run for the same input.

Usage: make-large-carried-archive.py TOOL_ARCHIVE OUTPUT"""

import random
import sys
import zipfile

BULK_FILES, BULK_SIZE = 8, 25 * 2**20   # 200 MiB of noise: deflate stores it nearly as it is
BULK_FOLDER = "bulk/"
PIECE = 2**20


def copy_tool_files(source, archive):
    for info in source.infolist():
        # The entry's own record (method, time, extra field, attributes) goes along; the
        # content is compressed anew.
        with source.open(info) as entry:
            archive.writestr(info, entry.read(), compress_type=info.compress_type)


def write_bulk(archive, rng):
    archive.writestr(zipfile.ZipInfo(BULK_FOLDER, (2024, 5, 17, 9, 30, 0)), b"")
    for number in range(BULK_FILES):
        info = zipfile.ZipInfo("%sblock%02d.bin" % (BULK_FOLDER, number), (2024, 5, 17, 9, 30, 2))
        info.compress_type = zipfile.ZIP_DEFLATED
        with archive.open(info, "w") as entry:
            for _ in range(BULK_SIZE // PIECE):
                entry.write(rng.randbytes(PIECE))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rng = random.Random(20261214)
    with zipfile.ZipFile(sys.argv[1]) as source, \
            zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        copy_tool_files(source, archive)
        write_bulk(archive, rng)


if __name__ == "__main__":
    main()

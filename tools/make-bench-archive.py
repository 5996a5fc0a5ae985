#!/usr/bin/env python3
"""Writes the benchmark's large archive: 2,000 deflated files in 40 folders (10 top folders of
3 subfolders each), about 210 MB unpacked, text-like and binary content mixed. The same bytes on
every run, so that figures of different days compare.

Usage: make-bench-archive.py OUTPUT"""

import random
import sys
import zipfile

FILES, TOP_FOLDERS, SUBFOLDERS = 2000, 10, 3


def content_pool(rng):
    """About 8 MB of words (compressing like text) followed by 2 MB of noise (not at all)."""
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10)))
             for _ in range(5000)]
    text = " ".join(rng.choice(words) for _ in range(1_300_000)).encode("ascii")
    return text + rng.randbytes(2 * 2**20)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rng = random.Random(20261214)
    pool = content_pool(rng)
    folders = []
    for top in range(TOP_FOLDERS):
        folders.append("data%02d/" % top)
        folders += ["data%02d/part%d/" % (top, sub) for sub in range(SUBFOLDERS)]
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        per_folder = FILES // len(folders)
        for number, folder in enumerate(folders):
            archive.writestr(zipfile.ZipInfo(folder, (2024, 5, 17, 9, 30, 0)), b"")
            for index in range(per_folder):
                serial = number * per_folder + index
                size = 50_000 + serial * 7919 % 110_000
                start = serial * 104_729 % (len(pool) - size)
                info = zipfile.ZipInfo("%sfile%04d.bin" % (folder, serial), (2024, 5, 17, 9, 30, 2))
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, pool[start:start + size])


if __name__ == "__main__":
    main()

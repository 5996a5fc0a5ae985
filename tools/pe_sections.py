#!/usr/bin/env python3
"""Lists a PE file's sections and whether it carries a COFF symbol table.

    pe_sections.py FILE           every section: name, raw size
    pe_sections.py FILE --debug   only what is symbols or debug data (.debug_* sections, a
                                  symbol table), on one line; nothing when there is none
"""

import struct
import sys


def sections(path):
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("%s: not a PE file" % path)
    count, _, symbols_at, symbol_count, optional_size = struct.unpack_from("<HIIIH", data, pe + 6)
    strings_at = symbols_at + 18 * symbol_count
    table = pe + 24 + optional_size
    found = []
    for i in range(count):
        raw_name, = struct.unpack_from("<8s", data, table + 40 * i)
        raw_size, = struct.unpack_from("<I", data, table + 40 * i + 16)
        name = raw_name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and symbols_at:  # a long name, kept in the string table
            at = strings_at + int(name[1:])
            name = data[at:data.index(b"\0", at)].decode("ascii", "replace")
        found.append((name, raw_size))
    return found, symbol_count if symbols_at else 0


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    found, symbol_count = sections(sys.argv[1])
    if "--debug" in sys.argv[2:]:
        debug = [name for name, _ in found if name.startswith(".debug") or name.startswith("/")]
        if symbol_count:
            debug.append("%d symbols" % symbol_count)
        if debug:
            print(" ".join(debug))
        return
    for name, size in found:
        print("%-16s %10d" % (name, size))
    print("symbols: %d" % symbol_count)


if __name__ == "__main__":
    main()

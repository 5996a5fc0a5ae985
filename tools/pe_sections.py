#!/usr/bin/env python3
"""Lists a PE file's sections and whether it carries a COFF symbol table.

    pe_sections.py FILE           every section: name, raw size
    pe_sections.py FILE --debug   only what is symbols or debug data (.debug_* sections, a
                                  symbol table), on one line; nothing when there is none
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_image import NotAProgram, read  # noqa: E402


def sections(path):
    try:
        image = read(path)
    except NotAProgram as e:
        raise SystemExit("%s: %s" % (path, e))
    found = list(zip(image.section_names(), (raw_size for _, _, raw_size, _ in image.sections)))
    return found, image.symbol_count if image.symbols_at else 0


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

#!/usr/bin/env python3
"""Fails when a program imports a library that Windows does not keep one copy of for every
program (a "known DLL"): Windows looks for any other library first in the program's own folder,
where a setup started from a Downloads folder finds whatever anyone left there. Nor the shell's
libraries, which Windows does keep one copy of: under Wine they have shcore looked for there.

    python3 check_imports.py path/to/program.exe

Reads the PE file itself through tools/pe_image.py: the import directory and the delay-load one.
GNU ld leaves the delay-load directory entry empty, so the delay-load descriptors it links are
also found by their symbols (__DELAY_IMPORT_DESCRIPTOR_*), where the symbol table is kept.
Prints every finding; the exit code is 0 only when there is none.
"""

import struct
import sys

import pe_image

# Known DLLs on every Windows from 7 to 11. Anything else the program needs it loads at run time
# from the system folder by full path (src/base/system_library.h).
ALLOWED = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
    "ole32.dll", "oleaut32.dll", "comdlg32.dll", "imm32.dll", "msvcrt.dll", "ws2_32.dll",
    "psapi.dll", "setupapi.dll", "rpcrt4.dll", "normaliz.dll", "nsi.dll", "wldap32.dll",
    "imagehlp.dll", "sechost.dll", "clbcatq.dll", "msctf.dll", "difxapi.dll",
}

# Known DLLs on Windows that under Wine import shcore by its bare name: loaded with the program,
# they have Wine's loader look for shcore in the program's folder before its first instruction.
# The program takes their functions at run time (src/base/shell_library.h), once its start has
# loaded shcore from the system folder.
IMPORTING_SHCORE = {"shell32.dll", "shlwapi.dll"}

IMPORT_DIRECTORY, DELAY_IMPORT_DIRECTORY = 1, 13
IMPORT_DESCRIPTOR_SIZE, DELAY_DESCRIPTOR_SIZE = 20, 32
DELAY_DESCRIPTOR_SYMBOL = "__DELAY_IMPORT_DESCRIPTOR_"


def imports(image):
    """The names in the import directory."""
    return [image.text_at(struct.unpack_from("<I", image.data, image.offset(rva) + 12)[0])
            for rva in image.descriptors(IMPORT_DIRECTORY, IMPORT_DESCRIPTOR_SIZE)]


def delay_descriptor_name(image, rva):
    """The library name of one delay-load descriptor. An old-style descriptor (attribute bit 0
    clear) holds addresses rather than RVAs."""
    attributes, name = struct.unpack_from("<II", image.data, image.offset(rva))
    return image.text_at(name if attributes & 1 else name - image.image_base)


def delay_imports(image):
    """The names in the delay-load directory, and in the descriptors that the symbol table
    names."""
    found = list(image.descriptors(DELAY_IMPORT_DIRECTORY, DELAY_DESCRIPTOR_SIZE))
    found += image.symbol_addresses(DELAY_DESCRIPTOR_SYMBOL)
    return [delay_descriptor_name(image, rva) for rva in dict.fromkeys(found)]  # each once


def findings(path):
    image = pe_image.read(path)
    problems = []
    for kind, names in (("imports", imports(image)), ("delay-loads", delay_imports(image))):
        for name in names:
            if name.lower() in IMPORTING_SHCORE:
                problems.append("%s %s %s, which imports shcore by its bare name under Wine: a shcore in the"
                                " program's folder would be loaded before the program's first instruction."
                                " Call it through src/base/shell_library.h." % (path, kind, name))
            elif name.lower() not in ALLOWED:
                problems.append("%s %s %s, which is no known DLL: a copy in the program's folder would be"
                                " loaded in its place. Load it at run time from the system folder by its"
                                " full path (src/base/system_library.h)." % (path, kind, name))
    return problems


def main(argv):
    if len(argv) != 2:
        print("usage: check_imports.py PROGRAM")
        return 2
    try:
        problems = findings(argv[1])
    except (OSError, pe_image.NotAProgram, struct.error, ValueError) as e:
        problems = ["%s: cannot read its imports: %s" % (argv[1], e)]
    for problem in problems:
        print("error: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

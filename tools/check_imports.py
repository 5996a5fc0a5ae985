#!/usr/bin/env python3
"""Fails when a program imports a library that Windows does not keep one copy of for every
program (a "known DLL"): Windows looks for any other library first in the program's own folder,
where a setup started from a Downloads folder finds whatever anyone left there.

    python3 check_imports.py path/to/program.exe

Reads the PE file itself (standard library only): the import directory and the delay-load one.
GNU ld leaves the delay-load directory entry empty, so the delay-load descriptors it links are
also found by their symbols (__DELAY_IMPORT_DESCRIPTOR_*), where the symbol table is kept.
Prints every finding; the exit code is 0 only when there is none.
"""

import struct
import sys

# Known DLLs on every Windows from 7 to 11. Anything else the program needs it loads at run time
# from the system folder by full path (src/base/system_library.h).
ALLOWED = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
    "ole32.dll", "oleaut32.dll", "comdlg32.dll", "imm32.dll", "msvcrt.dll", "ws2_32.dll",
    "psapi.dll", "setupapi.dll", "rpcrt4.dll", "normaliz.dll", "nsi.dll", "wldap32.dll",
    "imagehlp.dll", "sechost.dll", "clbcatq.dll", "msctf.dll", "difxapi.dll",
}

IMPORT_DIRECTORY, DELAY_IMPORT_DIRECTORY = 1, 13
IMPORT_DESCRIPTOR_SIZE, DELAY_DESCRIPTOR_SIZE = 20, 32
DELAY_DESCRIPTOR_SYMBOL = "__DELAY_IMPORT_DESCRIPTOR_"


class NotAProgram(Exception):
    pass


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise NotAProgram("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise NotAProgram("no PE header")
        (_, sections, _, self.symbols_at, self.symbol_count, optional_size,
         _) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        if magic == 0x10B:
            self.image_base = struct.unpack_from("<I", data, optional + 28)[0]
            directories = optional + 96
        elif magic == 0x20B:
            self.image_base = struct.unpack_from("<Q", data, optional + 24)[0]
            directories = optional + 112
        else:
            raise NotAProgram("unknown optional header 0x%x" % magic)
        count = struct.unpack_from("<I", data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(count)]
        self.section_table = optional + optional_size
        self.sections = [struct.unpack_from("<IIII", data, self.section_table + 40 * i + 8)
                         for i in range(sections)]

    def zero_ended(self, at):
        return self.data[at:self.data.index(b"\0", at)]

    def section_names(self):
        """Each section's name; a long one ("/offset") is read from the symbol table's strings."""
        strings = self.symbols_at + 18 * self.symbol_count
        names = []
        for i in range(len(self.sections)):
            name = self.data[self.section_table + 40 * i:][:8].rstrip(b"\0").decode("ascii", "replace")
            if name.startswith("/") and self.symbols_at:
                name = self.zero_ended(strings + int(name[1:])).decode("ascii", "replace")
            names.append(name)
        return names

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for virtual_size, address, raw_size, raw_at in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_at + rva - address
        raise NotAProgram("address 0x%x lies in no section" % rva)

    def text_at(self, rva):
        at = self.offset(rva)
        return self.zero_ended(at).decode("ascii", "replace")

    def descriptors(self, index, size):
        """The RVAs of a directory's descriptors of `size` bytes: as many as the directory's
        size holds (until the closing empty one where the size is not given)."""
        rva, length = self.directory(index)
        count = length // size if length else None
        i = 0
        while rva and (count is None or i < count):
            at = self.offset(rva + i * size)
            if not any(self.data[at:at + size]):
                break
            yield rva + i * size
            i += 1

    def imports(self):
        """The names in the import directory."""
        return [self.text_at(struct.unpack_from("<I", self.data, self.offset(rva) + 12)[0])
                for rva in self.descriptors(IMPORT_DIRECTORY, IMPORT_DESCRIPTOR_SIZE)]

    def delay_descriptor_name(self, rva):
        """The library name of one delay-load descriptor. An old-style descriptor (attribute
        bit 0 clear) holds addresses rather than RVAs."""
        attributes, name = struct.unpack_from("<II", self.data, self.offset(rva))
        return self.text_at(name if attributes & 1 else name - self.image_base)

    def delay_imports(self):
        """The names in the delay-load directory, and in the descriptors that the symbol table
        names."""
        found = list(self.descriptors(DELAY_IMPORT_DIRECTORY, DELAY_DESCRIPTOR_SIZE))
        found += self.symbol_addresses(DELAY_DESCRIPTOR_SYMBOL)
        return [self.delay_descriptor_name(rva) for rva in dict.fromkeys(found)]  # each once

    def symbol_addresses(self, prefix):
        """RVAs of the COFF symbols whose names start with prefix (none without a symbol table)."""
        if not self.symbols_at or not self.symbol_count:
            return []
        strings = self.symbols_at + 18 * self.symbol_count
        found, i = [], 0
        while i < self.symbol_count:
            at = self.symbols_at + 18 * i
            raw, value, section, _, _, aux = struct.unpack_from("<8sIhHBB", self.data, at)
            if raw[:4] == b"\0\0\0\0":
                start = strings + struct.unpack_from("<I", raw, 4)[0]
                name = self.zero_ended(start)
            else:
                name = raw.rstrip(b"\0")
            if name.decode("ascii", "replace").startswith(prefix) and 0 < section <= len(self.sections):
                found.append(self.sections[section - 1][1] + value)
            i += 1 + aux
        return found


def findings(path):
    with open(path, "rb") as f:
        image = Image(f.read())
    problems = []
    for kind, names in (("imports", image.imports()), ("delay-loads", image.delay_imports())):
        for name in names:
            if name.lower() not in ALLOWED:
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
    except (OSError, NotAProgram, struct.error, ValueError) as e:
        problems = ["%s: cannot read its imports: %s" % (argv[1], e)]
    for problem in problems:
        print("error: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

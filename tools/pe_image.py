"""A PE file (program or library) read from its bytes, standard library only: the headers, the
sections, the data directories, the COFF symbol table and the resource tree. The build's checks
and the tests read programs through this one reader.

    image = Image(open(path, "rb").read())
    image.machine            0x14C (x86) or 0x8664 (x86-64)
    image.section_names()    each section's name
    image.resources()        {type: {name: {language: bytes}}}
"""

import struct

RESOURCE_DIRECTORY = 2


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
        (self.machine, sections, _, self.symbols_at, self.symbol_count, optional_size,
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

    def resources(self):
        """The resource tree, {type: {name: {language: bytes}}}; ids are ints, names are
        strings."""
        rva, _ = self.directory(RESOURCE_DIRECTORY)
        if not rva:
            raise NotAProgram("the program has no resources")
        base = self.offset(rva)
        return self._resource_directory(base, base)

    def _resource_directory(self, base, at):
        named, ids = struct.unpack_from("<HH", self.data, at + 12)
        out = {}
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, at + 16 + i * 8)
            if name & 0x80000000:
                s = base + (name & 0x7FFFFFFF)
                n = struct.unpack_from("<H", self.data, s)[0]
                key = self.data[s + 2:s + 2 + 2 * n].decode("utf-16-le")
            else:
                key = name
            if target & 0x80000000:
                out[key] = self._resource_directory(base, base + (target & 0x7FFFFFFF))
            else:
                data_rva, size = struct.unpack_from("<II", self.data, base + target)
                start = self.offset(data_rva)
                out[key] = self.data[start:start + size]
        return out


def read(path):
    """The image of the file at path."""
    with open(path, "rb") as f:
        return Image(f.read())

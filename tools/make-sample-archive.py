#!/usr/bin/env python3
"""Builds the sample archive that the setup carries when the build is given no archive of the
maker's, and checks the form of an archive.

The sample has the installed tool's exact form: the same 17 names in the same order, every
entry with the same size and the same compressed size, deflated, with the same flags, extra
fields and attributes. Its three programs are the sample tool's small programs, padded with an
overlay to their sizes; the other files hold harmless generated content.

Exact compressed sizes come from writing the deflate streams by hand. An entry's content is
a head (a program, or a short text) + pseudo-random bytes + a run of zeros. The head and the
random bytes go into stored blocks, where each byte costs one compressed byte; the zeros go
into one fixed-Huffman block as a literal followed by length-258 matches at distance 1. Moving
the border between random bytes and zeros, and spelling a few zeros as literals, lands the
stream on the wanted size to the byte.

    make-sample-archive.py --launcher A --main B --uninstaller C --output OUT [--expect-machine M]
    make-sample-archive.py --check ZIP [--expect-machine M]

Only the standard library: the build runs it with the python3 on PATH.
"""

import argparse
import hashlib
import struct
import sys
import zlib

import pe_image

# name, size, compressed size, what the content is made from.
ENTRIES = [
    ("plnrmain.exe", 861949, 721431, "main"),
    ("plnrapp.epk", 1626369, 774743, "data"),
    ("plresdll.epk", 124601, 31904, "data"),
    ("corelib.fne", 274432, 125771, "data"),
    ("textops.fne", 61440, 25380, "data"),
    ("corelib.fnr", 208896, 92051, "data"),
    ("uiforms.fne", 503808, 236025, "data"),
    ("netlink.fne", 393216, 174464, "data"),
    ("inplnrtl.exe", 884736, 427801, "launcher"),
    ("imgkit.fne", 192512, 88911, "data"),
    ("uiforms.fnr", 1290240, 607421, "data"),
    ("qphexin.tvbd", 771, 326, "data"),
    ("regtool.fne", 61440, 23859, "data"),
    ("mathop.fne", 14848, 6218, "data"),
    ("uncss.tvbd", 6769, 1256, "data"),
    ("unhexin.tvbd", 20291, 3096, "data"),
    ("Uninstall.exe", 700416, 342440, "uninstaller"),
]
ARCHIVE_SIZE = 3685405
CENTRAL_DIRECTORY_SIZE = 1585

VERSION_MADE_BY = 0x003F      # 6.3, host 0 (MS-DOS): the external attributes are DOS attributes
VERSION_NEEDED = 20
FLAGS = 0x0800                # names in UTF-8
METHOD_DEFLATE = 8
DOS_TIME = (12 << 11) | (0 << 5) | 0                    # 12:00:00
DOS_DATE = ((2023 - 1980) << 9) | (6 << 5) | 1          # 2023-06-01
FILETIME = 133300944000000000                           # the same instant, UTC
ATTR_ARCHIVE = 0x20
ATTR_HIDDEN = 0x02

MACHINES = {"i386": 0x014C, "amd64": 0x8664}


def external_attributes(name):
    return ATTR_ARCHIVE | ATTR_HIDDEN if name.endswith(".tvbd") else ATTR_ARCHIVE


def ntfs_extra():
    # tag 0x000A, 4 reserved bytes, attribute 1 (24 bytes: mtime, atime, ctime)
    body = struct.pack("<IHH3Q", 0, 1, 24, FILETIME, FILETIME, FILETIME)
    return struct.pack("<HH", 0x000A, len(body)) + body


def random_bytes(name, count):
    # SHAKE-256 of a fixed seed: the same bytes on every machine and every Python version, so
    # the data files (plnrapp.epk's MD5 above all) never change between builds.
    return hashlib.shake_256(b"tovaro sample archive/" + name.encode()).digest(count)


def data_head(name):
    return ("Sample file %s of the TovarozoPlenora sample tool.\r\n"
            "Generated content for tests; it holds no code and no data of any use.\r\n"
            % name).encode("ascii")


# ---- deflate stream writer -------------------------------------------------------------------

class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.nbits = 0

    def bits(self, value, count):  # LSB first, as deflate packs numbers
        self.acc |= value << self.nbits
        self.nbits += count
        while self.nbits >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.nbits -= 8

    def code(self, code, count):  # Huffman codes go in from their most significant bit
        self.bits(int(format(code, "0%db" % count)[::-1], 2), count)

    def align(self):
        if self.nbits:
            self.bits(0, 8 - self.nbits)

    def raw(self, data):
        assert self.nbits == 0
        self.out += data


def fixed_literal_length(writer, value):
    if value < 144:
        writer.code(0x30 + value, 8)
    elif value < 256:
        writer.code(0x190 + value - 144, 9)
    elif value < 280:
        writer.code(value - 256, 7)
    else:
        writer.code(0xC0 + value - 280, 8)


LENGTH_BASES = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59,
                67, 83, 99, 115, 131, 163, 195, 227, 258]
LENGTH_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]


def length_symbol(length):
    """(symbol, extra bit count, extra value) for a match length of 3..258."""
    if length == 258:
        return 285, 0, 0
    for i in range(len(LENGTH_BASES) - 2, -1, -1):
        if length >= LENGTH_BASES[i]:
            return 257 + i, LENGTH_EXTRA[i], length - LENGTH_BASES[i]
    raise ValueError(length)


def symbol_bits(symbol):
    return 8 if symbol < 144 else 9 if symbol < 256 else 7 if symbol < 280 else 8


def zero_run_plan(zeros, literals):
    """How a run of zeros is spelt: `literals` zero literals, then matches at distance 1.
    A tail of 1 or 2 bytes, too short for a match, becomes literals too."""
    matched = zeros - literals
    full, tail = divmod(matched, 258)
    if tail < 3:
        literals += tail
        tail = 0
    return literals, full, tail


def zero_block_bits(zeros, literals):
    literals, full, tail = zero_run_plan(zeros, literals)
    bits = 3 + literals * 8 + full * (8 + 5) + 7  # block header, literals, matches, end of block
    if tail:
        symbol, extra, _ = length_symbol(tail)
        bits += symbol_bits(symbol) + extra + 5
    return bits


def stored_cost(count):
    return count + 5 * ((count + 65534) // 65535)


def deflated_size(stored, zeros, literals):
    return stored_cost(stored) + (zero_block_bits(zeros, literals) + 7) // 8


def deflate(stored_data, zeros, literals):
    writer = BitWriter()
    for start in range(0, len(stored_data), 65535):
        chunk = stored_data[start:start + 65535]
        writer.bits(0, 3)  # not final, stored
        writer.align()
        writer.raw(struct.pack("<HH", len(chunk), len(chunk) ^ 0xFFFF) + chunk)
    writer.bits(1, 1)  # final
    writer.bits(1, 2)  # fixed Huffman codes
    literals, full, tail = zero_run_plan(zeros, literals)
    for _ in range(literals):
        fixed_literal_length(writer, 0)
    for _ in range(full):
        fixed_literal_length(writer, 285)
        writer.code(0, 5)
    if tail:
        symbol, extra, value = length_symbol(tail)
        fixed_literal_length(writer, symbol)
        writer.bits(value, extra)
        writer.code(0, 5)
    fixed_literal_length(writer, 256)
    writer.align()
    return bytes(writer.out)


def plan_entry(head_size, size, compressed):
    """(random byte count, zero count, zero literals) whose stream is exactly `compressed` long.
    Every random byte costs about one compressed byte, so the count starts near the target and
    a short search settles the rest."""
    # The first zero is always a literal (the matches copy it), so at least one zero.
    estimate = compressed - head_size - 5 * ((compressed + 65534) // 65535) - 2
    estimate -= (size - head_size - estimate) * 13 // (258 * 8)
    for delta in range(0, 600):
        for random_count in (estimate - delta, estimate + delta):
            zeros = size - head_size - random_count
            if random_count < 0 or zeros < 1:
                continue
            for literals in range(1, 48):
                if deflated_size(head_size + random_count, zeros, literals) == compressed:
                    return random_count, zeros, literals
    raise SystemExit("no deflate stream of %d bytes holds %d bytes" % (compressed, size))


def entry_content(name, size, compressed, head):
    if len(head) > compressed - 16:
        raise SystemExit("%s: %d bytes do not fit into %d compressed bytes"
                         % (name, len(head), compressed))
    random_count, zeros, literals = plan_entry(len(head), size, compressed)
    stored = head + random_bytes(name, random_count)
    stream = deflate(stored, zeros, literals)
    content = stored + bytes(zeros)
    assert len(content) == size and len(stream) == compressed, name
    inflater = zlib.decompressobj(-15)
    if inflater.decompress(stream) != content or not inflater.eof or inflater.unused_data:
        raise SystemExit("%s: the deflate stream does not inflate to its content" % name)
    return content, stream


# ---- archive ---------------------------------------------------------------------------------

def build_archive(programs):
    out = bytearray()
    central = bytearray()
    for name, size, compressed, kind in ENTRIES:
        head = programs[kind] if kind in programs else data_head(name)
        content, stream = entry_content(name, size, compressed, head)
        crc = zlib.crc32(content)
        encoded = name.encode("ascii")
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, VERSION_NEEDED, FLAGS, METHOD_DEFLATE,
                           DOS_TIME, DOS_DATE, crc, compressed, size, len(encoded), 0)
        out += encoded + stream
        extra = ntfs_extra()
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, VERSION_MADE_BY, VERSION_NEEDED,
                               FLAGS, METHOD_DEFLATE, DOS_TIME, DOS_DATE, crc, compressed, size,
                               len(encoded), len(extra), 0, 0, 0, external_attributes(name),
                               offset)
        central += encoded + extra
    central_offset = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(ENTRIES), len(ENTRIES), len(central),
                       central_offset, 0)
    return bytes(out)


def pe_machine(data):
    """The machine field of a program's header; None for anything that is no program."""
    try:
        return pe_image.Image(data).machine
    except (pe_image.NotAProgram, struct.error):
        return None


def check_archive(data, expect_machine=None, quiet=False):
    """Reads an archive from its end, as an extractor does, and checks the whole form.
    Returns a list of problems; prints the summary unless quiet."""
    problems = []

    def fail(text):
        problems.append(text)

    if len(data) != ARCHIVE_SIZE:
        fail("archive is %d bytes, not %d" % (len(data), ARCHIVE_SIZE))
    if len(data) < 22:
        return problems + ["too short for an end record"]
    (sig, disk, cd_disk, disk_entries, entries, cd_size, cd_offset,
     comment) = struct.unpack_from("<IHHHHIIH", data, len(data) - 22)
    if sig != 0x06054B50:
        return problems + ["no end-of-central-directory record at the end"]
    if (disk, cd_disk, comment) != (0, 0, 0):
        fail("end record: disk %d, directory disk %d, comment %d" % (disk, cd_disk, comment))
    if disk_entries != len(ENTRIES) or entries != len(ENTRIES):
        fail("end record counts %d/%d entries" % (disk_entries, entries))
    if cd_size != CENTRAL_DIRECTORY_SIZE:
        fail("central directory is %d bytes, not %d" % (cd_size, CENTRAL_DIRECTORY_SIZE))
    if cd_offset + cd_size != len(data) - 22:
        fail("central directory does not end at the end record")

    pos = cd_offset
    expected_offset = 0
    if not quiet:
        print("%-3s %-14s %10s %10s %9s %4s  %s" % ("#", "name", "size", "compressed",
                                                     "offset", "attr", "md5"))
    for index, (name, size, compressed, kind) in enumerate(ENTRIES, 1):
        if data[pos:pos + 4] != b"PK\x01\x02":
            fail("entry %d: no central header at %d" % (index, pos))
            break
        (_, made_by, needed, flags, method, mtime, mdate, crc, csize, usize, name_len, extra_len,
         comment_len, disk_start, internal, external, offset) = struct.unpack_from(
            "<IHHHHHHIIIHHHHHII", data, pos)
        found = data[pos + 46:pos + 46 + name_len].decode("ascii", "replace")
        extra = data[pos + 46 + name_len:pos + 46 + name_len + extra_len]
        pos += 46 + name_len + extra_len + comment_len
        label = "entry %d (%s)" % (index, found)
        want_name = name if kind != "data" or not name.endswith((".fne", ".fnr")) else None
        if want_name is not None and found != want_name:
            fail("%s: name should be %s" % (label, want_name))
        if want_name is None and not found.endswith(name[-4:]):
            fail("%s: extension should be %s" % (label, name[-4:]))
        if (usize, csize) != (size, compressed):
            fail("%s: %d/%d bytes, not %d/%d" % (label, usize, csize, size, compressed))
        if (needed, flags, method) != (VERSION_NEEDED, FLAGS, METHOD_DEFLATE):
            fail("%s: version %d, flags %#x, method %d" % (label, needed, flags, method))
        if (made_by >> 8) != 0:
            fail("%s: made on host %d, not MS-DOS" % (label, made_by >> 8))
        if external != external_attributes(name) or internal != 0:
            fail("%s: attributes %#x/%#x" % (label, external, internal))
        if len(extra) != 36 or extra[:4] != b"\x0a\x00\x20\x00" or \
                extra[8:12] != b"\x01\x00\x18\x00":
            fail("%s: central extra field is not the 36-byte NTFS times" % label)
        if comment_len or disk_start:
            fail("%s: comment %d, disk %d" % (label, comment_len, disk_start))
        if offset != expected_offset:
            fail("%s: data at %d, expected %d" % (label, offset, expected_offset))
        local = struct.unpack_from("<IHHHHHIIIHH", data, offset)
        if local[0] != 0x04034B50:
            fail("%s: no local header" % label)
            break
        if local[1:9] != (needed, flags, method, mtime, mdate, crc, csize, usize) or \
                local[9] != name_len or local[10] != 0:
            fail("%s: local header differs from the central one or has an extra field" % label)
        start = offset + 30 + name_len
        inflater = zlib.decompressobj(-15)
        content = inflater.decompress(data[start:start + csize])
        if not inflater.eof or inflater.unused_data or len(content) != usize:
            fail("%s: the stream does not inflate to %d bytes" % (label, usize))
        elif zlib.crc32(content) != crc:
            fail("%s: CRC differs" % label)
        if name.endswith(".exe") and expect_machine is not None:
            machine = pe_machine(content)
            if machine != MACHINES[expect_machine]:
                fail("%s: machine %s, not %s" % (label, hex(machine) if machine else "none",
                                                 expect_machine))
        expected_offset = start + csize
        if not quiet:
            print("%-3d %-14s %10d %10d %9d %#4x  %s" % (index, found, usize, csize, offset,
                                                        external, hashlib.md5(content).hexdigest()))
    if pos != cd_offset + cd_size:
        fail("central directory entries end at %d, not at %d" % (pos, cd_offset + cd_size))
    if expected_offset != cd_offset:
        fail("entry data end at %d, the central directory begins at %d"
             % (expected_offset, cd_offset))
    if not quiet:
        print("central directory at %d, %d bytes; archive %d bytes" % (cd_offset, cd_size,
                                                                       len(data)))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--launcher")
    parser.add_argument("--main")
    parser.add_argument("--uninstaller")
    parser.add_argument("--output")
    parser.add_argument("--check", metavar="ZIP", help="check an archive's form and list it")
    parser.add_argument("--expect-machine", choices=sorted(MACHINES),
                        help="the machine type the three programs must be built for")
    args = parser.parse_args()

    if args.check:
        with open(args.check, "rb") as f:
            problems = check_archive(f.read(), args.expect_machine)
    else:
        if not (args.launcher and args.main and args.uninstaller and args.output):
            parser.error("--launcher, --main, --uninstaller and --output are needed")
        programs = {}
        for kind, path in (("launcher", args.launcher), ("main", args.main),
                           ("uninstaller", args.uninstaller)):
            with open(path, "rb") as f:
                programs[kind] = f.read()
            if pe_machine(programs[kind]) is None:
                raise SystemExit("%s is no Windows program" % path)
        archive = build_archive(programs)
        problems = check_archive(archive, args.expect_machine, quiet=True)
        if not problems:
            with open(args.output, "wb") as f:
                f.write(archive)
    for problem in problems:
        print("error: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

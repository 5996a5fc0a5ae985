#!/usr/bin/env python3
"""Checks the resources that Windows reads from setup.exe itself: the manifest, the
version block and the program icon.

    python3 check_resources.py path/to/setup.exe

It reads the PE file's resource directory directly (tools/pe_image.py, standard
library only), so it sees exactly what Explorer and the loader see. Every finding is
printed; the exit code is 0 only when there is none.
"""

import os
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from pe_image import NotAProgram, read  # noqa: E402

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_NEUTRAL, LANG_ZH_CN = 0x0000, 0x0804

PRODUCT_SETUP = "TovarodaroPlenora工具安装"
VERSION_STRINGS = [
    ("FileVersion", "3.1.0.0"),
    ("FileDescription", PRODUCT_SETUP),
    ("ProductName", PRODUCT_SETUP),
    ("ProductVersion", "3.1.0.0"),
    ("CompanyName", "Tovaro"),
    ("Comments", PRODUCT_SETUP),
]
# a legal notice may follow the six named strings; its text is ours to choose
OPTIONAL_TRAILING_STRINGS = {"LegalCopyright"}

# (size, bits per pixel, stored as PNG), in the order of the icon group
ICON_IMAGES = ([(s, 4, False) for s in (32, 16)]
               + [(s, 8, False) for s in (64, 48, 32, 24, 16)]
               + [(256, 32, True)]
               + [(s, 32, False) for s in (128, 96, 72, 64, 48, 32, 24, 16)])

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Failure(Exception):
    pass


def only_resource(res, rtype, name, lang, what):
    entries = res.get(rtype, {})
    if name not in entries:
        raise Failure("%s: no resource %r of type %d (present: %r)" % (what, name, rtype, sorted(map(str, entries))))
    langs = entries[name]
    if list(langs) != [lang]:
        raise Failure("%s: languages %s, expected only 0x%04x" % (what, ["0x%04x" % x for x in langs], lang))
    return langs[lang]


# ---------------------------------------------------------------- manifest

# The manifest names the architecture the program is built for: the product is x86.
MANIFEST_ARCH = {0x14C: "x86", 0x8664: "amd64"}


def check_manifest(res, problems, machine):
    arch = MANIFEST_ARCH.get(machine, "machine 0x%x" % machine)
    raw = only_resource(res, RT_MANIFEST, 1, LANG_NEUTRAL, "manifest")
    text = raw.decode("utf-8")
    head = text.lstrip("\ufeff").split("?>", 1)[0]
    if not head.startswith("<?xml") or 'encoding="UTF-8"' not in head or 'standalone="yes"' not in head:
        problems.append("manifest: XML declaration is not UTF-8 standalone: %r" % head)
    root = ET.fromstring(raw)
    v1 = "{urn:schemas-microsoft-com:asm.v1}"
    v3 = "{urn:schemas-microsoft-com:asm.v3}"

    def expect(element, where, **attrs):
        if element is None:
            problems.append("manifest: %s missing" % where)
            return
        for k, v in attrs.items():
            if element.get(k) != v:
                problems.append("manifest: %s %s=%r, expected %r" % (where, k, element.get(k), v))

    identity = root.find(v1 + "assemblyIdentity")
    expect(identity, "assembly identity", processorArchitecture=arch, version="5.2.0.0", type="win32")
    if identity is not None and not identity.get("name"):
        problems.append("manifest: assembly identity has no name")
    deps = root.findall("%sdependency/%sdependentAssembly/%sassemblyIdentity" % (v1, v1, v1))
    if len(deps) != 1:
        problems.append("manifest: %d dependencies, expected 1" % len(deps))
    else:
        expect(deps[0], "dependency", type="win32", name="Microsoft.Windows.Common-Controls",
               version="6.0.0.0", processorArchitecture=arch, publicKeyToken="6595b64144ccf1df",
               language="*")
    level = root.find("%strustInfo/%ssecurity/%srequestedPrivileges/%srequestedExecutionLevel" % ((v3,) * 4))
    expect(level, "requested execution level (asm.v3)", level="requireAdministrator", uiAccess="false")


# ---------------------------------------------------------------- version block

def align4(n):
    return (n + 3) & ~3


def version_node(data, at):
    """One node of the version tree: (key, value, children)."""
    length, value_length, vtype = struct.unpack_from("<HHH", data, at)
    end = at + length
    k = at + 6
    key_end = k
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[k:key_end].decode("utf-16-le")
    v = align4(key_end + 2)
    if vtype == 1:
        text = data[v:v + 2 * value_length].decode("utf-16-le")
        value = text.split("\0", 1)[0]
        if value_length and "\0" not in text:
            raise Failure("version block: value of %r is not terminated within its length" % key)
        vend = v + 2 * value_length
    else:
        value = data[v:v + value_length]
        vend = v + value_length
    children = []
    c = align4(vend)
    while c < end:
        child, c_end = version_node(data, c)
        children.append(child)
        c = align4(c_end)
    return (key, value, children), end


def check_version(res, problems):
    raw = only_resource(res, RT_VERSION, 1, LANG_ZH_CN, "version block")
    (key, fixed, children), _ = version_node(raw, 0)
    if key != "VS_VERSION_INFO":
        problems.append("version block: root key %r" % key)
    if len(fixed) != 52:
        raise Failure("version block: fixed part is %d bytes" % len(fixed))
    (sig, _struc, fv_ms, fv_ls, pv_ms, pv_ls, _mask, flags, os_, ftype, fsub,
     date_ms, date_ls) = struct.unpack("<13I", fixed)
    want = {
        "signature": (sig, 0xFEEF04BD), "file version": ((fv_ms, fv_ls), (0x00030001, 0)),
        "product version": ((pv_ms, pv_ls), (0x00030001, 0)), "flags": (flags, 0),
        "operating system": (os_, 4), "file type": (ftype, 1), "subtype": (fsub, 0),
        "file date": ((date_ms, date_ls), (0, 0)),
    }
    for name, (got, expected) in want.items():
        if got != expected:
            problems.append("version block: %s is %r, expected %r" % (name, got, expected))

    blocks = {k: (v, ch) for k, v, ch in children}
    if [k for k, _, _ in children] != ["StringFileInfo", "VarFileInfo"]:
        problems.append("version block: blocks %r" % [k for k, _, _ in children])
    tables = blocks.get("StringFileInfo", (None, []))[1]
    if [t[0] for t in tables] != ["080404B0"]:
        problems.append("version block: string tables %r, expected only '080404B0'" % [t[0] for t in tables])
    if tables:
        strings = [(k, v) for k, v, _ in tables[0][2]]
        head, tail = strings[:len(VERSION_STRINGS)], strings[len(VERSION_STRINGS):]
        if head != VERSION_STRINGS:
            problems.append("version block: strings %r, expected %r" % (head, VERSION_STRINGS))
        extra = [k for k, _ in tail if k not in OPTIONAL_TRAILING_STRINGS]
        if extra or len(tail) > len(OPTIONAL_TRAILING_STRINGS):
            problems.append("version block: unexpected strings after the six: %r" % tail)
    translations = [v for k, v, _ in blocks.get("VarFileInfo", (None, []))[1] if k == "Translation"]
    if translations != [struct.pack("<HH", 0x0804, 0x04B0)]:
        shown = [", ".join("0x%04X" % x for x in struct.unpack("<%dH" % (len(t) // 2), t)) for t in translations]
        problems.append("version block: translation %s, expected 0x0804, 0x04B0" % shown)


# ---------------------------------------------------------------- icon

def describe_icon_image(data):
    """(width, height, bits per pixel, is PNG) of one RT_ICON image."""
    if data[:8] == PNG_SIGNATURE:
        width, height, depth, colour_type = struct.unpack_from(">IIBB", data, 16)
        if depth != 8 or colour_type != 6:
            raise Failure("PNG image is not 8-bit RGBA (depth %d, colour type %d)" % (depth, colour_type))
        return width, height, 32, True
    (size, width, height, planes, bits, compression, _, _, _, used, _) = struct.unpack_from("<IiiHHIIiiII", data)
    if size != 40 or planes != 1 or compression != 0:
        raise Failure("image header size %d, planes %d, compression %d" % (size, planes, compression))
    if height != 2 * width:
        raise Failure("%d-pixel image has height %d, expected colour image plus mask" % (width, height))
    palette = (used or (1 << bits)) * 4 if bits <= 8 else 0
    xor = (width * bits + 31) // 32 * 4 * width
    mask = (width + 31) // 32 * 4 * width
    if len(data) != 40 + palette + xor + mask:
        raise Failure("%d-pixel %d-bit image is %d bytes, expected %d"
                      % (width, bits, len(data), 40 + palette + xor + mask))
    return width, height // 2, bits, False


def check_icon(res, problems):
    group = only_resource(res, RT_GROUP_ICON, "DEFAULT_ICON", LANG_NEUTRAL, "icon group")
    groups = res.get(RT_GROUP_ICON, {})
    if len(groups) != 1:
        problems.append("icon: %d icon groups, expected 1: %r" % (len(groups), list(groups)))
    reserved, kind, count = struct.unpack_from("<HHH", group)
    if reserved != 0 or kind != 1:
        problems.append("icon group: header %d, %d" % (reserved, kind))
    if count != len(ICON_IMAGES):
        problems.append("icon group: %d images, expected %d" % (count, len(ICON_IMAGES)))
    icons = res.get(RT_ICON, {})
    for i, expected in enumerate(ICON_IMAGES[:count]):
        w, h, colours, _r, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + i * 14)
        where = "icon image %d" % (i + 1)
        langs = icons.get(icon_id, {})
        if list(langs) != [LANG_NEUTRAL]:
            problems.append("%s: RT_ICON %d languages %r, expected neutral" % (where, icon_id, list(langs)))
            continue
        data = langs[LANG_NEUTRAL]
        try:
            actual = describe_icon_image(data)
        except Failure as e:
            problems.append("%s: %s" % (where, e))
            continue
        side, ebits, png = expected
        if actual != (side, side, ebits, png):
            problems.append("%s: %dx%d %d-bit%s, expected %dx%d %d-bit%s"
                            % (where, actual[0], actual[1], actual[2], " PNG" if actual[3] else "",
                               side, side, ebits, " PNG" if png else ""))
        dim = side % 256
        directory = (w, h, colours, planes, bits, size)
        want = (dim, dim, 16 if ebits == 4 else 0, 1, ebits, len(data))
        if directory != want:
            problems.append("%s: group entry (width, height, colours, planes, bits, bytes) %r, expected %r"
                            % (where, directory, want))


def main(argv):
    if len(argv) != 2:
        print("usage: check_resources.py SETUP_EXE", file=sys.stderr)
        return 2
    try:
        pe = read(argv[1])
        res = pe.resources()
    except (OSError, NotAProgram, struct.error) as e:
        print("FAIL: %s" % e)
        return 1
    problems = []
    for check, args in ((check_manifest, (pe.machine,)), (check_version, ()), (check_icon, ())):
        try:
            check(res, problems, *args)
        except (Failure, struct.error, UnicodeDecodeError, ET.ParseError) as e:
            problems.append("%s: %s" % (check.__name__, e))
    for p in problems:
        print("FAIL: " + p)
    if problems:
        return 1
    print("resources of %s: manifest, version block and icon group as expected" % argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

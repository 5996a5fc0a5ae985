"""The build's import check (tools/check_imports.py), which runs after every link of setup.exe,
refuses a program that names a library Windows does not keep one copy of for every program, or
one that imports shcore by its bare name under Wine: imported directly, or loaded on first call
(delay-load). foreign_imports.exe imports WinINet and shlwapi and delay-loads a library of its
own (tests/e2e/probe/foreign_imports.cpp)."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

CHECK = os.path.join(harness.source_dir(), "tools", "check_imports.py")
FIXTURE = os.path.join(harness.build_dir(), "foreign_imports.exe")
DELAY_IMPORT_DIRECTORY = 13
REFUSED = {("imports", "wininet.dll"), ("imports", "shlwapi.dll"), ("delay-loads", "delayed.dll")}


def refused(path):
    """{(kind, library)} that the check refuses in a program; asserts that it fails."""
    r = subprocess.run([sys.executable, CHECK, path], capture_output=True, text=True, timeout=60)
    assert r.returncode == 1, (r.returncode, r.stdout, r.stderr)
    found = set(re.findall(r"^error: .* (imports|delay-loads) (\S+), which", r.stdout, re.M))
    return {(kind, name.lower()) for kind, name in found}


def test_a_direct_import_and_a_delay_load_are_refused():
    assert refused(FIXTURE) == REFUSED


def test_a_filled_delay_load_directory_is_read_without_symbols():
    # Other linkers fill the delay-load directory entry, which GNU ld leaves empty; the copy gets
    # the entry and loses its symbol table, so the directory is all there is to read.
    sys.path.insert(0, os.path.dirname(CHECK))
    import check_imports
    import pe_image
    with open(FIXTURE, "rb") as f:
        data = bytearray(f.read())
    image = pe_image.Image(bytes(data))
    descriptors = image.symbol_addresses(check_imports.DELAY_DESCRIPTOR_SYMBOL)
    assert len(descriptors) == 1, descriptors
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    struct.pack_into("<II", data, pe + 12, 0, 0)  # no symbol table
    optional = pe + 24
    directories = optional + (96 if struct.unpack_from("<H", data, optional)[0] == 0x10B else 112)
    struct.pack_into("<II", data, directories + 8 * DELAY_IMPORT_DIRECTORY, descriptors[0],
                     check_imports.DELAY_DESCRIPTOR_SIZE)
    folder = tempfile.mkdtemp()
    try:
        patched = os.path.join(folder, "filled_directory.exe")
        with open(patched, "wb") as f:
            f.write(data)
        assert refused(patched) == REFUSED
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    harness.run_tests()

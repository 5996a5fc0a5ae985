"""An update archive of 128 MiB, streamed without a length, with an application package of that
size (sixteen times what the memory allowance below lets an install add): it is downloaded, checked and applied, and the setup's memory stays within
a few MiB of an ordinary install's, as Windows accounts for it (sampled from outside).
"""

import hashlib
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402
from test_update import INSTALL  # noqa: E402
from update_support import (  # noqa: E402
    PACKAGE, UpdateService, assert_leftovers_gone, carried_files, md5_upper, setup_asking,
    start_install, wait_finished)

BIG = 128 << 20
# What the big update may add to an install's peak private memory: a few buffers, never the
# archive or the package.
ALLOWANCE = 8 << 20


def write_big_update(path):
    """A stored (uncompressed) archive holding a package of BIG bytes; returns its MD5."""
    digest = hashlib.md5()
    block = os.urandom(1 << 20)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        with z.open(PACKAGE, "w") as entry:
            for i in range(BIG >> 20):
                piece = i.to_bytes(4, "little") + block[4:]
                entry.write(piece)
                digest.update(piece)
    return digest.hexdigest().upper()


def file_md5(path):
    digest = hashlib.md5()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            digest.update(piece)
    return digest.hexdigest().upper()


def install_watching_memory(name, service_args, big_update=False):
    """One install against the stand-in, with the memory probe on the setup; returns its
    peaks and the installed package's (size, MD5)."""
    with steps.session(name) as s:
        args = list(service_args)
        if big_update:
            archive = os.path.join(s.dir, "update.zip")
            args += ["--md5", write_big_update(archive), "--archive", "gengxin.zip=" + archive,
                     "--no-length"]
        with UpdateService(s.dir, *args) as service:
            setup_exe, _ = setup_asking(s, service.port)
            memory = s.watch_memory(seconds=900)
            app = start_install(s, setup_exe, INSTALL)
            install_dir = steps.linux_path(s, INSTALL)
            try:
                wait_finished(s, app, install_dir, timeout=600)
            finally:
                peaks = memory.stop()
            assert [r["path"] for r in service.requests()] == \
                (["/gengxin.php", "/archives/gengxin.zip"] if big_update else ["/gengxin.php"])
            assert_leftovers_gone(install_dir)
            package = os.path.join(install_dir, PACKAGE)
            installed = (os.path.getsize(package), file_md5(package))
            assert steps.close_window(app) == 0
    # The window idle and the install: a busy machine takes fewer samples than an idle one, as
    # each walks the whole address space of the program, which answers it itself.
    assert peaks.get("found") == 1 and peaks.get("samples", 0) >= 2, peaks
    print("%s: private memory at most %.1f MiB (%.1f MiB with the window idle), address space"
          " held at most %.1f MiB, %d samples" % (name, peaks["peak_private"] / 2**20,
                                                  peaks["first_private"] / 2**20,
                                                  peaks["peak_address_space"] / 2**20, peaks["samples"]))
    return peaks, installed


def test_a_huge_streamed_update_costs_no_more_memory_than_an_ordinary_install():
    carried = carried_files(harness.build_dir())
    ordinary, installed = install_watching_memory(
        "memory_ordinary", ["--md5", md5_upper(carried[PACKAGE])])
    assert installed == (len(carried[PACKAGE]), md5_upper(carried[PACKAGE]))
    big, installed = install_watching_memory("memory_big_update", [], big_update=True)
    assert installed[0] == BIG, installed
    more = big["peak_private"] - ordinary["peak_private"]
    assert more < ALLOWANCE, "the big update took %.1f MiB more private memory at its peak" % (more / 2**20)


if __name__ == "__main__":
    harness.run_tests()

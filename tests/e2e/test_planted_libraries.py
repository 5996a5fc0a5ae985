"""The setup runs elevated, usually from a Downloads folder, where anyone may have left a library
under a name the setup loads, or a name that Windows' own libraries load on its behalf. Every such
name planted beside it at once, with Wine's own order of native and built-in libraries and with
native copies preferred: none is loaded, the window shows, the folder dialog opens, and the
install, with an update applied, completes. Each planted copy is planted_dll.dll
(tests/e2e/probe/planted_dll.cpp), which leaves "<its file>.loaded" beside itself when loaded; it
exports nothing, so a program that imports from it does not start at all."""

import glob
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402
from test_update import INSTALL, NEW_PACKAGE  # noqa: E402
from test_window_commands import open_dialog, tree_keys, wait_gone  # noqa: E402
from update_support import (  # noqa: E402
    PACKAGE, UpdateService, folder_files, make_archive, md5_upper, setup_asking, wait_finished)

PLANTED = [
    # Libraries the setup once imported, and those it loads itself, by their full paths.
    "dbghelp.dll", "MSIMG32.dll", "WININET.dll", "gdiplus.dll",
    # The shortcut type library, once opened by its bare name. It is read as data, so its start-up
    # never runs: taken, it leaves the desktop shortcut unmade instead of a marker.
    "wshom.ocx",
    # Libraries that Windows' own libraries load by name later on (as Wine's trace of loads,
    # WINEDEBUG=+loaddll, shows them during a whole install, on both builds): window themes,
    # the imaging codecs GDI+ uses, the folder dialog's tree, WinINet's and the shortcut
    # object's own imports, CryptoAPI's provider; and the common controls, the scripting objects
    # and the display driver, which Windows finds elsewhere by other means.
    "uxtheme.dll", "propsys.dll", "windowscodecs.dll", "mpr.dll", "ws2_32.dll", "crypt32.dll",
    "bcrypt.dll", "rsaenh.dll", "comctl32.dll", "scrrun.dll", "winex11.drv",
]

# Every library Wine's trace shows loaded into the setup before its first instruction (both
# builds), besides Wine's own ntdll, kernelbase and kernel32. Planted with Wine's own order only:
# preferring native copies of these by name would replace the system itself. shcore was loaded
# from beside the program once: the shell's libraries, which import it, loaded with the program.
LOADED_BEFORE_THE_START = [
    "msvcrt.dll", "ucrtbase.dll", "sechost.dll", "advapi32.dll", "zlib1.dll", "version.dll", "win32u.dll",
    "user32.dll", "gdi32.dll", "rpcrt4.dll", "combase.dll", "ole32.dll", "oleaut32.dll", "shlwapi.dll",
    "shell32.dll", "shcore.dll", "imm32.dll",
]


def override_name(library):
    """Wine's name for a library in WINEDLLOVERRIDES: without ".dll", other extensions kept."""
    return library[:-4] if library.lower().endswith(".dll") else library


def loaded(folder):
    return sorted(os.path.basename(p)[:-len(".loaded")] for p in glob.glob(os.path.join(folder, "*.loaded")))


def install_beside_planted(name, native_first):
    with steps.session(name) as s:
        archive = make_archive(os.path.join(s.dir, "update.zip"), {PACKAGE: NEW_PACKAGE, "plresdll.epk": b"new"})
        with UpdateService(s.dir, "--md5", md5_upper(NEW_PACKAGE), "--archive", "gengxin.zip=" + archive) as service:
            setup_exe, _ = setup_asking(s, service.port)
            folder = os.path.dirname(setup_exe)
            at_start = [] if native_first else LOADED_BEFORE_THE_START
            for library in PLANTED + at_start:
                shutil.copy(os.path.join(s.build, "planted_dll.dll"), os.path.join(folder, library))
            if native_first:
                s.env["WINEDLLOVERRIDES"] += ";%s=n,b" % ",".join(override_name(n) for n in PLANTED)
            try:
                app = s.start_setup(setup_exe, cwd=folder)
                app.wait_window(timeout=60)
                dialog = open_dialog(s, app)
                tree_keys(s, dialog, "Escape")
                wait_gone(s, dialog)
                steps.set_path(app, INSTALL)
                steps.press(app, steps.INSTALL_BUTTON)
                install_dir = steps.linux_path(s, INSTALL)
                wait_finished(s, app, install_dir)
            except (AssertionError, RuntimeError, TimeoutError) as e:
                raise AssertionError("%s (planted libraries loaded: %s)" % (e, loaded(folder)))
            assert [r["path"] for r in service.requests()] == ["/gengxin.php", "/archives/gengxin.zip"]
            assert folder_files(install_dir)[PACKAGE] == NEW_PACKAGE, "the update was not applied"
            steps.expect_uninstall_entry(s, INSTALL)
            steps.expect_shortcuts(s, INSTALL)
            assert steps.no_fatal_box(s)
            assert steps.close_window(app) == 0
            assert loaded(folder) == [], "planted libraries loaded: %s" % loaded(folder)


def test_libraries_beside_the_setup_are_not_loaded_in_wines_own_order():
    install_beside_planted("planted_libraries", native_first=False)


def test_libraries_beside_the_setup_are_not_loaded_when_native_copies_come_first():
    install_beside_planted("planted_libraries_native", native_first=True)


if __name__ == "__main__":
    harness.run_tests()

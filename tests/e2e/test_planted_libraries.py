"""The setup runs elevated, usually from a Downloads folder, where anyone may have left a library
under a name the setup loads. Libraries planted beside it, with Wine told to prefer such native
copies to its own: none is loaded, and the install completes. Each planted copy is
planted_dll.dll (tests/e2e/probe/planted_dll.cpp), which leaves "<its file>.loaded" beside itself
when loaded; it exports nothing, so a program that imports from it does not start at all."""

import glob
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402

PLANTED = [
    # Libraries the setup once imported.
    "dbghelp.dll", "MSIMG32.dll", "WININET.dll", "gdiplus.dll",
    # The shortcut type library, once opened by its bare name. It is read as data, so its start-up
    # never runs: taken, it leaves the desktop shortcut unmade instead of a marker.
    "wshom.ocx",
    # Libraries that Windows itself loads by name on the program's behalf (window themes,
    # CryptoAPI): only restricting where libraries may come from keeps these copies out.
    "uxtheme.dll", "crypt32.dll", "bcrypt.dll",
]


def override_name(library):
    """Wine's name for a library in WINEDLLOVERRIDES: without ".dll", other extensions kept."""
    return library[:-4] if library.lower().endswith(".dll") else library


def loaded(folder):
    return sorted(os.path.basename(p)[:-len(".loaded")] for p in glob.glob(os.path.join(folder, "*.loaded")))


def test_libraries_beside_the_setup_are_not_loaded():
    with steps.session("planted_libraries") as s:
        folder = steps.linux_path(s, "C:\\dl")
        os.makedirs(folder, exist_ok=True)
        for name in PLANTED:
            shutil.copy(os.path.join(s.build, "planted_dll.dll"), os.path.join(folder, name))
        s.env["WINEDLLOVERRIDES"] += ";%s=n,b" % ",".join(override_name(n) for n in PLANTED)
        try:
            app = steps.start(s)
            steps.install(app, "C:\\Shop")
        except (AssertionError, RuntimeError, TimeoutError) as e:
            raise AssertionError("%s (planted libraries loaded: %s)" % (e, loaded(folder)))
        steps.expect_tool_files(s, "C:\\Shop\\")
        steps.expect_uninstall_entry(s, "C:\\Shop\\")
        steps.expect_shortcuts(s, "C:\\Shop\\")
        assert steps.no_fatal_box(s)
        assert steps.close_window(app) == 0
        assert loaded(folder) == [], "planted libraries loaded: %s" % loaded(folder)


if __name__ == "__main__":
    harness.run_tests([test_libraries_beside_the_setup_are_not_loaded])

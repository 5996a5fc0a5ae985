"""Installs with the real setup.exe, read back where a user or Windows finds the outcome: the
files and their attributes, the uninstall entry, the shortcut files, the started launcher and
the process's exit code, and the status texts the window shows on the way. The update service
is unreachable (the build's default host), so every install finishes without an update."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402
from update_support import StatusWatch, carried_files, extent_name, misreadings  # noqa: E402

# The status texts of an install into a folder that does not exist yet, in order; into an
# existing folder the first one is left out.
FRESH_TEXTS = ["creating", "cleaning", "release", "shortcuts", "checking"]


def watched_texts(watch, names):
    """Waits for the label to empty, stops the watch and checks that the texts it saw read as
    the named ones, in order; returns their Ink."""
    try:
        watch.wait_empty()
    finally:
        watch.stop()
    texts = watch.texts()
    seen = "%r (a sample every %.2fs)" % (texts, watch.interval() or 0)
    assert [name for name, _ in texts] == [extent_name(n) for n in names], seen
    inks = [ink for _, ink in texts]
    problems = misreadings(inks, names)
    assert not problems, "%s: %s" % (seen, problems)
    assert watch.ends_empty(), watch.samples[-3:]
    return inks


def expect_address_space_well_inside_2gib(s, memory):
    """A 32-bit program has 2 GiB of address space; the install, archive and all, must leave
    most of it free. A 64-bit build has no such limit: its figure is only shown."""
    # A few samples suffice to see the install; a busy machine takes fewer than an idle one.
    assert memory.get("found") == 1 and memory.get("samples", 0) >= 5, memory
    used = memory["peak_address_space"]
    print("address space held at most %.1f MiB (%.1f MiB at the start, %.1f MiB with what Wine's"
          " own side maps), private memory at most %.1f MiB (%d samples)"
          % (used / 2**20, memory["first_address_space"] / 2**20,
             memory["peak_address_space_all"] / 2**20, memory["peak_private"] / 2**20,
             memory["samples"]))
    if s.is_32bit():
        assert used < 2**29, "%.1f MiB of the 2 GiB address space held" % (used / 2**20)


def test_fresh_install_several_levels_deep_then_try_now():
    with steps.session("install_fresh") as s:
        # The maker's other product left a value that the install removes; its other values stay.
        other = r"HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\tovhelper"
        s.wine("reg", "add", other, "/v", "chushihua", "/d", "1", "/f")
        s.wine("reg", "add", other, "/v", "DisplayName", "/d", "helper", "/f")
        app = steps.start(s)
        assert steps.button_face(app) == "install"
        # No former install: the application-data folder (which ends in "\") + "\tvplnrtl\".
        user = os.path.basename(steps.user_folder(s))
        assert steps.path_box_text(s) == "C:\\users\\%s\\AppData\\Roaming\\\\tvplnrtl\\" % user, \
            steps.path_box_text(s)
        memory = s.watch_memory()
        watch = StatusWatch(s, app)
        steps.install(app, "C:\\Tools\\Deep\\Er\\Shop")
        app.screenshot("finished.png")
        # The first three texts have the same extent; their ink tells them apart.
        inks = watched_texts(watch, FRESH_TEXTS)
        expect_address_space_well_inside_2gib(s, memory.stop())
        assert len(set(inks[:3])) == 3, inks
        assert steps.path_box_text(s) == "C:\\Tools\\Deep\\Er\\Shop"  # the box keeps the text as typed

        # The cleaning gave the folder text its final "\", and every joined name holds two.
        folder = "C:\\Tools\\Deep\\Er\\Shop\\"
        steps.expect_tool_files(s, folder)
        names = sorted(os.listdir(steps.linux_path(s, folder)), key=str.lower)
        assert names == steps.TOOL_FILES, names  # the carried archive is gone again
        steps.expect_uninstall_entry(s, folder)
        assert s.reg_values(other) == {"DisplayName": ("helper", "REG_SZ")}, s.reg_values(other)
        steps.expect_shortcuts(s, folder)
        assert steps.shortcut_files(s) == sorted([
            os.path.join("Desktop", "TovarozoPlenora工具.lnk"),
            os.path.join("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Tovaro",
                         "TovarozoPlenora工具.lnk"),
            os.path.join("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Tovaro",
                         "卸载zoPlenora工具.lnk"),
        ]), steps.shortcut_files(s)
        assert steps.no_fatal_box(s)

        # Try now starts the installed launcher and ends the setup.
        steps.press(app, steps.INSTALL_BUTTON)
        assert app.wait_exit(30) == 0
        deadline = time.time() + 15
        while time.time() < deadline and not steps.log_lines(s, "tovaro-sample-launcher.log"):
            time.sleep(0.2)
        lines = steps.log_lines(s, "tovaro-sample-launcher.log")
        assert len(lines) == 1 and lines[0].endswith("exe=C:\\Tools\\Deep\\Er\\Shop\\inplnrtl.exe"), lines


def test_restart_remembers_the_folder_ends_the_tool_and_installs_over_old_files():
    with steps.session("install_again") as s:
        app = steps.start(s)
        watch = StatusWatch(s, app)
        steps.install(app, "C:\\Shop")
        first = watched_texts(watch, FRESH_TEXTS)
        assert steps.close_window(app) == 0
        folder = "C:\\Shop\\"
        here = steps.linux_path(s, folder)

        # The old install as a user may leave it: files made read-only or hidden, leftovers of
        # the six kinds, and things of the user's own that must survive.
        steps.set_attributes(s, folder + "plnrapp.epk", "+r", "+h")
        steps.set_attributes(s, folder + "Uninstall.exe", "+r")
        os.remove(os.path.join(here, "inplnrtl.exe"))
        for name in ("old.dll", "old.zip", "old.fne", "old.fnr", "old.epk", "old.exe"):
            steps.write_file(os.path.join(here, name))
        steps.set_attributes(s, folder + "old.dll", "+h")
        steps.set_attributes(s, folder + "old.zip", "+r")
        steps.set_attributes(s, folder + "old.exe", "+r", "+h")
        for name in ("keep.txt", "keep.exe.txt", os.path.join("sub", "inner.exe")):
            steps.write_file(os.path.join(here, name), b"mine")

        # The installed main program runs; the next start of the setup ends it.
        tool = s.start(os.path.join(here, "plnrmain.exe"))
        deadline = time.time() + 20
        while time.time() < deadline and not steps.log_lines(s, "tovaro-sample-main.log"):
            time.sleep(0.2)
        assert steps.log_lines(s, "tovaro-sample-main.log"), "the tool did not start"
        assert tool.running()

        app = steps.start(s)
        assert tool.wait_exit(20) == 0
        assert steps.path_box_text(s) == folder  # the remembered folder, final backslash included

        # The path box holds the remembered folder: pressing install without typing installs
        # there again.
        watch = StatusWatch(s, app)
        steps.press(app, steps.INSTALL_BUTTON)
        steps.wait_finished(app)
        # The folder is there: no creating text; the cleaning text, as the first install drew
        # it, comes first.
        again = watched_texts(watch, FRESH_TEXTS[1:])
        assert again[0] == first[1], (again, first)
        assert all(ink != first[0] for _, _, ink in watch.samples), first[0]  # not even half-drawn
        problems = misreadings(first + again, FRESH_TEXTS + FRESH_TEXTS[1:])
        assert not problems, problems
        steps.expect_tool_files(s, folder)
        names = set(os.listdir(here))
        assert names == set(steps.TOOL_FILES) | {"keep.txt", "keep.exe.txt", "sub"}, sorted(names)
        assert os.listdir(os.path.join(here, "sub")) == ["inner.exe"]
        steps.expect_uninstall_entry(s, folder)
        default = os.path.join(steps.user_folder(s), "AppData", "Roaming", "tvplnrtl")
        assert not os.path.exists(default), "installed into the default folder instead"
        assert steps.close_window(app) == 0


def test_shortcut_boxes_cleared_during_the_pauses_make_no_shortcut():
    with steps.session("install_no_shortcuts") as s:
        app = steps.start(s)
        steps.set_path(app, "C:\\NoLinks")
        steps.press(app, steps.INSTALL_BUTTON)
        # Still inside the first pause: the boxes count as they stand after the last one.
        steps.press(app, steps.DESKTOP_BOX)
        steps.press(app, steps.START_MENU_BOX)
        steps.wait_finished(app)
        assert steps.shortcut_files(s) == [], steps.shortcut_files(s)
        assert not os.path.exists(steps.start_menu_brand(s))
        steps.expect_tool_files(s, "C:\\NoLinks\\")
        steps.expect_uninstall_entry(s, "C:\\NoLinks\\")
        assert steps.close_window(app) == 0


def test_marker_in_the_setup_name_writes_the_hidden_flag_file():
    with steps.session("install_flag_file") as s:
        app = steps.start(s, "C:\\dl1", "tovrohelp_setup.exe")
        ini = os.path.join(steps.linux_path(s, "C:\\dl1"), "Appkvl.ini")
        assert os.path.exists(ini)
        with open(ini, "rb") as f:
            text = f.read().decode("ascii").replace("\r\n", "\n")
        assert "[qmrot]\nDisabled=Yes" in text, text
        attrs = steps.attributes(s, "C:\\dl1")["Appkvl.ini"]
        assert "H" in attrs and "R" not in attrs, attrs
        assert steps.close_window(app) == 0

        # The marker test is case-sensitive.
        app = steps.start(s, "C:\\dl2", "TOVROHELP_setup.exe")
        assert not os.path.exists(os.path.join(steps.linux_path(s, "C:\\dl2"), "Appkvl.ini"))
        assert steps.close_window(app) == 0


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def test_links_in_the_folder_are_replaced_or_deleted_as_links_and_their_targets_kept():
    """Someone who may write into the install folder has linked the names of carried data files
    (which no cleaning mask removes) to files elsewhere: the Windows folder's win.ini and a
    read-only file of their choosing. The install replaces the links with its files and leaves
    the targets exactly as they were. Links under the names the cleaning deletes (the tool's
    own programs and package, another program's library, any name of the six kinds) go as
    links, as do links put under the names the close deletes after the finish: the carried and
    the update archive, and the update's staging folder. Under Wine a deletion by name would
    delete what each link leads to."""
    carried = carried_files(harness.build_dir())
    with steps.session("install_over_links") as s:
        here = steps.linux_path(s, "C:\\Linked")
        os.makedirs(here)
        elsewhere = steps.linux_path(s, "C:\\Elsewhere")
        own = os.path.join(elsewhere, "kept.dat")
        steps.write_file(own, b"not the setup's to write")
        os.chmod(own, 0o444)  # read-only, as Wine shows it to Windows programs
        targets = {"qphexin.tvbd": os.path.join(s.drive_c, "windows", "win.ini"), "unhexin.tvbd": own}
        # Names the cleaning deletes, each leading to a file of another program.
        cleaned = {"plnrmain.exe": os.path.join(s.drive_c, "windows", "notepad.exe"),
                   "Uninstall.exe": os.path.join(elsewhere, "tool.exe"),
                   "plnrapp.epk": os.path.join(elsewhere, "package.epk"),
                   "other.dll": os.path.join(elsewhere, "library.dll"),
                   "core.fne": os.path.join(elsewhere, "core.fne"),
                   "core.fnr": os.path.join(elsewhere, "core.fnr"),
                   "old.zip": os.path.join(elsewhere, "archive.zip")}
        for path in cleaned.values():
            if not os.path.exists(path):
                steps.write_file(path, b"another program's")
        os.chmod(cleaned["Uninstall.exe"], 0o444)
        # A folder link under a name of the six kinds is no file: it stays, and so does its
        # target's content.
        tools = os.path.join(elsewhere, "tools")
        steps.write_file(os.path.join(tools, "inner.exe"), b"keep")
        links = dict(targets, **cleaned)
        links["tools.exe"] = tools
        watched = list(links.values()) + [os.path.join(tools, "inner.exe")]
        before = {path: (read_bytes(path), os.stat(path).st_mode) for path in watched if os.path.isfile(path)}
        for name, path in links.items():
            os.symlink(path, os.path.join(here, name))

        app = steps.start(s)
        steps.install(app, "C:\\Linked")
        for name, path in targets.items():
            installed = os.path.join(here, name)
            assert not os.path.islink(installed), name + " is still a link"
            assert read_bytes(installed) == carried[name], name
        for name in ("plnrmain.exe", "Uninstall.exe", "plnrapp.epk"):
            assert not os.path.islink(os.path.join(here, name)), name + " is still a link"
        for path, state in before.items():
            assert (read_bytes(path), os.stat(path).st_mode) == state, path + " changed"
        steps.expect_tool_files(s, "C:\\Linked\\")
        assert sorted(os.listdir(here), key=str.lower) == sorted(steps.TOOL_FILES + ["tools.exe"], key=str.lower), \
            os.listdir(here)

        # After the finish: links under the names the close deletes.
        empty = os.path.join(elsewhere, "empty")
        os.makedirs(empty)
        closing = {"piugins.zip": os.path.join(s.drive_c, "windows", "win.ini"),
                   "gengxin.zip": os.path.join(elsewhere, "library.dll"),
                   "gengxin.staging": empty}
        for name, path in closing.items():
            os.symlink(path, os.path.join(here, name))
        assert steps.close_window(app) == 0
        for name in ("piugins.zip", "gengxin.zip"):
            assert not os.path.lexists(os.path.join(here, name)), name + " is still there"
        for path, state in before.items():
            assert (read_bytes(path), os.stat(path).st_mode) == state, path + " changed"
        assert os.path.isdir(empty) and os.listdir(empty) == [], "the staging link's target changed"


def test_flag_file_link_is_replaced_and_its_target_kept():
    with steps.session("install_flag_file_link") as s:
        own = os.path.join(steps.linux_path(s, "C:\\Elsewhere"), "settings.ini")
        steps.write_file(own, b"[keep]\r\nx=1\r\n")
        mode = os.stat(own).st_mode
        here = steps.linux_path(s, "C:\\dl3")
        os.makedirs(here)
        ini = os.path.join(here, "Appkvl.ini")
        os.symlink(own, ini)

        app = steps.start(s, "C:\\dl3", "tovrohelp_setup.exe")
        assert not os.path.islink(ini), "Appkvl.ini is still a link"
        text = read_bytes(ini).decode("ascii").replace("\r\n", "\n")
        assert "[qmrot]\nDisabled=Yes" in text, text
        assert "H" in steps.attributes(s, "C:\\dl3")["Appkvl.ini"]
        assert read_bytes(own) == b"[keep]\r\nx=1\r\n" and os.stat(own).st_mode == mode
        assert "H" not in steps.attributes(s, "C:\\Elsewhere")["settings.ini"]
        assert steps.close_window(app) == 0


if __name__ == "__main__":
    harness.run_tests([
        test_fresh_install_several_levels_deep_then_try_now,
        test_restart_remembers_the_folder_ends_the_tool_and_installs_over_old_files,
        test_shortcut_boxes_cleared_during_the_pauses_make_no_shortcut,
        test_marker_in_the_setup_name_writes_the_hidden_flag_file,
        test_links_in_the_folder_are_replaced_or_deleted_as_links_and_their_targets_kept,
        test_flag_file_link_is_replaced_and_its_target_kept,
    ])

"""Installs with the real setup.exe, read back where a user or Windows finds the outcome: the
files and their attributes, the uninstall entry, the shortcut files, the started launcher and
the process's exit code, and the status texts the window shows on the way. The update service
is unreachable (the build's default host), so every install finishes without an update."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402
from update_support import (  # noqa: E402
    StatusWatch, carried_files, extent_name, grab, misreadings, status_extent, status_name)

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


def bar_fills(watch):
    """(sample's time, its grabs' end, the bar's filled columns) of every sample."""
    return [(at, done, steps.bar_filled(grabbed["bar"]))
            for (at, _, _), (done, grabbed) in zip(watch.samples, watch.grabs)]


def expect_two_second_bar(watch, release_ink):
    """The bar fills step by step, and two seconds after its first step the release text shows,
    with the whole bar drawn; it stays full to the end. Timed from the last sample that saw the
    bar empty to the end of the first that saw the text, the two seconds can only look longer
    (by up to a sample's time at each end, which a busy machine stretches), never shorter."""
    fills = bar_fills(watch)
    assert fills and fills[0][2] == 0, fills[:3]
    width = steps.PROGRESS_BAR[2]
    first = next(i for i, (_, _, filled) in enumerate(fills) if filled > 0)
    released = next(i for i, (_, _, ink) in enumerate(watch.samples) if ink == release_ink)
    took = fills[released][1] - fills[first - 1][0]
    seen = [(round(at, 2), filled) for at, _, filled in fills[first - 1:released + 1]]
    print("the release text %.2fs after the bar's first step, seen through a sample every %.2fs"
          % (took, watch.interval() or 0))
    assert 1.9 <= took <= 3.5, "the release text %.2fs after the bar's first step: %s" % (took, seen)
    filling = [filled for _, _, filled in fills[first:released]]
    assert filling == sorted(filling), seen
    assert len(set(filling) - {width}) >= 2, "not filled step by step: %s" % seen
    after = set(filled for _, _, filled in fills[released:])
    assert after == {width}, "not the full bar (%d columns) from the release text on: %s" % (width, sorted(after))


def expect_busy_button(watch, normal, inks):
    """While the install runs (the bar has moved and the label shows one of the texts `inks`) the
    install button shows its in-progress look, which differs from its normal look almost all
    over; its mouse-over look differs from the normal one only at the edges."""
    busy = [(at, steps.share_unlike(grabbed["button"], normal))
            for (at, _, ink), (_, grabbed), (_, _, filled) in zip(watch.samples, watch.grabs, bar_fills(watch))
            if filled > 0 and ink in inks]
    assert len(busy) >= 3, busy
    looks_normal = [(round(at, 2), round(share, 2)) for at, share in busy if share < 0.5]
    assert not looks_normal, "the install button looks as before the click at %s" % looks_normal


def expect_address_space_well_inside_2gib(s, memory):
    """A 32-bit program has 2 GiB of address space; the install, archive and all, must leave
    most of it free. A 64-bit build has no such limit: its figure is only shown."""
    # The window idle and the install: a busy machine takes fewer samples than an idle one, as
    # each walks the whole address space of the program, which answers it itself.
    assert memory.get("found") == 1 and memory.get("samples", 0) >= 2, memory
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
        s.reg("add", other, "/v", "chushihua", "/d", "1", "/f")
        s.reg("add", other, "/v", "DisplayName", "/d", "helper", "/f")
        app = steps.start(s)
        steps.wait_face(app, "install")
        # No former install: the application-data folder (which ends in "\") + "\tvplnrtl\".
        user = os.path.basename(steps.user_folder(s))
        assert steps.path_box_text(s) == "C:\\users\\%s\\AppData\\Roaming\\\\tvplnrtl\\" % user, \
            steps.path_box_text(s)
        memory = s.watch_memory()
        watch = StatusWatch(s, app, {"bar": steps.PROGRESS_BAR, "button": steps.INSTALL_BUTTON_BOX})
        steps.set_path(app, "C:\\Tools\\Deep\\Er\\Shop")
        normal = grab(s, app, steps.INSTALL_BUTTON_BOX)[2]  # the pointer is on the path box
        steps.press(app, steps.INSTALL_BUTTON)
        steps.wait_finished(app)
        app.screenshot("finished.png")
        # The first three texts have the same extent; their ink tells them apart.
        inks = watched_texts(watch, FRESH_TEXTS)
        expect_address_space_well_inside_2gib(s, memory.stop())
        assert len(set(inks[:3])) == 3, inks
        expect_two_second_bar(watch, inks[2])
        expect_busy_button(watch, normal, inks[1:4])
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

        # The installed main program runs, from a copy whose file name is spelt in other letter
        # cases; the next start of the setup ends it all the same.
        running = os.path.join(steps.linux_path(s, "C:\\Running"), "PlnrMain.exe")
        os.makedirs(os.path.dirname(running))
        shutil.copy(os.path.join(here, "plnrmain.exe"), running)
        tool = s.start(running)
        deadline = time.time() + 20
        while time.time() < deadline and not steps.log_lines(s, "tovaro-sample-main.log"):
            time.sleep(0.2)
        assert steps.log_lines(s, "tovaro-sample-main.log"), "the tool did not start"
        assert tool.running()

        app = steps.start(s)
        try:
            assert tool.wait_exit(20) == 0
        except TimeoutError:
            raise AssertionError("the tool running as PlnrMain.exe was not ended")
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


def test_shortcut_boxes_cleared_in_the_last_pause_make_no_shortcut():
    with steps.session("install_no_shortcuts") as s:
        app = steps.start(s)
        steps.set_path(app, "C:\\NoLinks")
        clear_both = steps.quick_clicks(app, steps.DESKTOP_BOX, steps.START_MENU_BOX)
        steps.press(app, steps.INSTALL_BUTTON)
        # The boxes count as they stand when the shortcut step begins, a second after its text
        # shows: cleared in that second, they make no shortcut. The label is watched closely here
        # (the second is short on a busy machine), and the text came after the last look that
        # did not see it.
        shortcuts = extent_name("shortcuts")
        deadline = time.time() + 90
        unseen = time.time()
        while True:
            looked = time.time()
            if status_name(status_extent(s, app)) == shortcuts:
                break
            unseen = looked
            assert looked < deadline and app.running(), "no shortcut text"
            time.sleep(0.01)
        clear_both()
        cleared = time.time() - unseen
        steps.wait_finished(app)
        assert steps.shortcut_files(s) == [], "%s, with both boxes cleared at most %.2fs after the " \
            "shortcut text showed" % (steps.shortcut_files(s), cleared)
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
    harness.run_tests()

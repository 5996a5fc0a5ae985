"""The browse button's folder dialog, the publisher label and the try-now button, driven on
the virtual display.

The path box's content is read back through the build's window probe (the text of the setup
window's EDIT control), and the window's enabled state too, while the dialog is open and after.
The try-now button is pressed at the end of every update road (test_update.py); here it is
pressed while the update's finish still runs.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402
from test_install_swaps import wait_for  # noqa: E402
from update_support import (  # noqa: E402
    PACKAGE, UpdateService, build_setting, carried_files, launcher_starts, md5_upper, setup_asking)

BROWSE_BUTTON = (557, 392)
PUBLISHER_LABEL = (486, 434)
INSTALL_BUTTON_RIGHT = (370, 287)  # a part of the install button the dialog does not cover


def open_dialog(s, app, timeout=15):
    """Presses browse; returns the X id of the folder dialog that came up."""
    before = set(s.find_windows(".*", visible=True))
    steps.press(app, BROWSE_BUTTON)
    deadline = time.time() + timeout
    while time.time() < deadline:
        new = set(s.find_windows(".*", visible=True)) - before
        if new:
            time.sleep(0.5)  # the tree fills in
            return new.pop()
        time.sleep(0.2)
    raise TimeoutError("no folder dialog")


def wait_gone(s, window, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if window not in s.find_windows(".*", visible=True):
            return
        time.sleep(0.2)
    raise TimeoutError("the folder dialog stays open")


def tree_keys(s, dialog, *keys, typed=None):
    """Gives the dialog's folder tree the focus, then presses keys and types text there."""
    x, y, _, _ = s.geometry(dialog)
    s.click_screen(x + 150, y + 300)  # an empty spot of the tree: focus, no selection
    s.xdotool("key", "--delay", "150", *keys)
    if typed:
        time.sleep(0.3)
        s.xdotool("type", "--delay", "100", typed)
    time.sleep(0.3)


def choose(s, app, *keys, typed=None):
    """Opens the dialog, selects an item with the keyboard and presses the default button."""
    dialog = open_dialog(s, app)
    tree_keys(s, dialog, *keys, typed=typed)
    s.xdotool("key", "Return")
    wait_gone(s, dialog)


def path_box(s):
    return s.win32_window()["edit"]


# In the tree the desktop's last child is the computer; below it the drives, C: first.
TO_DRIVE_C = ("End", "Right", "Right")
TO_CHOSEN = TO_DRIVE_C + ("Right",)


def test_browse_fills_the_path_box_and_cancel_keeps_it():
    with harness.Session("browse") as s:
        os.makedirs(os.path.join(s.drive_c, "Chosen"))
        app = steps.start(s)
        steps.set_path(app, "C:\\Typed\\Folder\\")
        assert path_box(s) == "C:\\Typed\\Folder\\"

        # While the dialog is open the setup window takes no input.
        dialog = open_dialog(s, app)
        state = s.win32_window()
        assert state["enabled"] == 0, state
        steps.press(app, INSTALL_BUTTON_RIGHT)
        time.sleep(2)
        assert not os.path.exists(os.path.join(s.drive_c, "Typed")), "the install started"
        # Cancelled: the typed text stays, and the window is usable again.
        tree_keys(s, dialog, "Escape")
        wait_gone(s, dialog)
        state = s.win32_window()
        assert state["enabled"] == 1 and state["edit"] == "C:\\Typed\\Folder\\", state

        choose(s, app, *TO_CHOSEN, typed="Chosen")
        assert path_box(s) == "C:\\Chosen\\tvplnrtl\\", path_box(s)
        # The same folder again gives the same text: the box's content is not built upon.
        choose(s, app, *TO_CHOSEN, typed="Chosen")
        assert path_box(s) == "C:\\Chosen\\tvplnrtl\\", path_box(s)
        # A drive's root already ends with a backslash.
        choose(s, app, *TO_DRIVE_C)
        assert path_box(s) == "C:\\\\tvplnrtl\\", path_box(s)

        dialog = open_dialog(s, app)
        tree_keys(s, dialog, "Escape")
        wait_gone(s, dialog)
        state = s.win32_window()
        assert state["enabled"] == 1 and state["edit"] == "C:\\\\tvplnrtl\\", state


def test_publisher_label_opens_the_home_page_once_per_click():
    with harness.Session("publisher_label") as s:
        # The prefix's handler of http addresses writes each address it is given to a file.
        opened = os.path.join(s.drive_c, "opened.txt")
        r = s.reg("add", r"HKLM\Software\Classes\http\shell\open\command", "/ve", "/d",
                  r"cmd.exe /c echo %1>>C:\opened.txt", "/f")
        assert r.returncode == 0, r.stdout
        home = build_setting(s.build, "HOME_PAGE_URL")

        # Each open starts cmd.exe, which on a loaded machine takes many seconds under Wine.
        def lines(count, timeout=60):
            deadline = time.time() + timeout
            found = []
            while time.time() < deadline:
                if os.path.exists(opened):
                    with open(opened, "rb") as f:
                        found = f.read().decode("ascii", "replace").split()
                    if len(found) >= count:
                        break
                time.sleep(0.2)
            time.sleep(1)  # nothing more comes
            with open(opened, "rb") as f:
                return f.read().decode("ascii", "replace").split()

        app = steps.start(s)
        steps.press(app, PUBLISHER_LABEL)
        opened_once = lines(1)
        assert opened_once == [home], opened_once
        # One click at a time: two handlers started together would append to the file at once,
        # and one of them would find it held by the other.
        steps.press(app, PUBLISHER_LABEL)
        opened_twice = lines(2)
        assert opened_twice == [home] * 2, opened_twice
        steps.press(app, PUBLISHER_LABEL)
        opened_thrice = lines(3)
        assert opened_thrice == [home] * 3, opened_thrice
        assert app.running()


def report_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().split()


def test_try_now_starts_the_tool_only_once_the_finish_has_ended():
    """The thread pool's workers, one of which writes the uninstall entry, are held back from
    their start (by a debugger, as a machine too busy to run them would), so the update's finish,
    which waits for the entry, still runs after it has shown the try-now button (the update
    check, whose requests wait for the pool too, gives up first). A click on the button meanwhile starts nothing and ends nothing; once
    the thread is let go, the uninstall entry is written, the finish ends, the launcher starts
    once and the setup ends with 0."""
    install = "C:\\TryNowTool\\"
    with steps.session("try_now_waits_for_the_finish") as s:
        carried = carried_files(harness.build_dir())
        with UpdateService(s.dir, "--md5", md5_upper(carried[PACKAGE])) as service:
            setup_exe, _ = setup_asking(s, service.port)
            report = os.path.join(s.dir, "hold.report")
            release = os.path.join(s.dir, "hold.release")
            holder = subprocess.Popen(
                ["wine", os.path.join(s.build, "thread_hold_probe.exe"), "setup.exe", s.windows_path(report),
                 s.windows_path(release)], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                app = s.start_setup(setup_exe, cwd=os.path.dirname(setup_exe))
                app.wait_window(timeout=60)
                wait_for(lambda: "attached" in report_lines(report), 60, "the debugger did not attach")
                steps.set_path(app, install)
                steps.press(app, steps.INSTALL_BUTTON)
                wait_for(lambda: "held" in report_lines(report), 60, "no thread was held")
                wait_for(lambda: steps.button_face(app) == "try-now", 90, "no try-now button")
                steps.press(app, steps.INSTALL_BUTTON)  # the try-now button stands there now
                time.sleep(2)
                assert launcher_starts(s) == [], "the tool started while the update's finish still ran"
                assert app.running(), "the setup ended while the update's finish still ran"
                with open(release, "w"):
                    pass
                assert app.wait_exit(30) == 0
                wait_for(lambda: launcher_starts(s), 45, "the launcher did not start")
            finally:
                with open(release, "w"):
                    pass
                holder.wait(timeout=60)
            assert report_lines(report) == ["attached", "held", "released"], report_lines(report)
            assert len(launcher_starts(s)) == 1, launcher_starts(s)
            steps.expect_uninstall_entry(s, install)


if __name__ == "__main__":
    harness.run_tests()

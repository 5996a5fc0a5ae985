"""The install's refusals and its behaviour under a restless user, with the real setup.exe:
folders it will not clean, an archive it cannot write, a second click and a close while the
install runs. Canary files show that nothing outside the tool's own folder was deleted."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402

# Folders that Windows or the shell own beyond the exact ones of the first refusals: folders
# inside the Windows folder, and the known folders of the user (relative to the user's folder).
INSIDE_WINDOWS = ["system32\\drivers", "winsxs", "system32\\wbem", "temp"]
KNOWN_USER_FOLDERS = ["Music", "Pictures", "Videos", "Saved Games", "Links", "Contacts", "Searches",
                      "AppData\\Roaming\\Microsoft\\Windows\\Templates",
                      "AppData\\Roaming\\Microsoft\\Windows\\SendTo", "AppData", "AppData\\LocalLow"]


def test_invalid_and_protected_folders_get_the_invalid_folder_box():
    with steps.session("install_refused") as s:
        desktop = steps.desktop(s)
        desktop_windows = "C:\\" + os.path.relpath(desktop, s.drive_c).replace("/", "\\")
        user = os.path.basename(steps.user_folder(s))
        owned = (["C:\\windows\\" + name for name in INSIDE_WINDOWS]
                 + ["C:\\users\\%s\\%s" % (user, name) for name in KNOWN_USER_FOLDERS])
        canaries = [os.path.join(steps.linux_path(s, folder), "canary" + kind)
                    for folder in owned for kind in (".exe", ".dll")] + [
            os.path.join(s.drive_c, "canary.exe"),
            os.path.join(s.drive_c, "windows", "canary.exe"),
            os.path.join(desktop, "canary.exe"),
            os.path.join(s.drive_c, "dl", "canary.exe"),     # the setup's own, current folder
            os.path.join(s.drive_c, "data", "notes.txt"),
            os.path.join(s.drive_c, "data", "other.exe"),
        ]
        for path in canaries:
            steps.write_file(path, b"keep")
        app = steps.start(s)

        refused = [
            "",                       # empty path box
            "C:\\",                   # a drive's root
            "C:\\windows",            # the Windows folder
            "c:\\WINDOWS\\\\",
            desktop_windows,          # the user's desktop
            "C:\\data\\notes.txt",    # an existing file
        ] + owned
        for path in refused:
            steps.expect_refused(s, app, path, canaries)
            assert s.reg_values(steps.UNINSTALL_KEY) is None

        # The install button stayed usable: the default folder, inside the application-data
        # folder, installs.
        default = "C:\\users\\%s\\AppData\\Roaming\\\\tvplnrtl\\" % user
        steps.install(app, default)
        steps.expect_tool_files(s, default)
        steps.expect_uninstall_entry(s, default)
        for canary in canaries:
            assert os.path.exists(canary), canary
        assert steps.no_fatal_box(s)
        assert steps.close_window(app) == 0


def unwritable_archive(s):
    """A folder named like the archive stands where the archive file must go."""
    locked = os.path.join(s.drive_c, "Locked")
    os.makedirs(os.path.join(locked, "piugins.zip"))
    steps.write_file(os.path.join(locked, "keep.txt"), b"mine")
    return "C:\\Locked", lambda: sorted(os.listdir(locked)) == ["keep.txt", "piugins.zip"]


def drive_too_small_to_unpack(s):
    """A drive with room for the archive (3.5 MiB for the sample) but not for the files it
    unpacks to (7 MiB more)."""
    drive = s.small_drive("s", mib=6)
    tool = os.path.join(drive, "Tool")
    return "S:\\Tool", lambda: "piugins.zip" in os.listdir(tool) and "Uninstall.exe" not in os.listdir(tool)


def test_archive_that_cannot_be_written_or_unpacked_shows_the_failure_box_and_ends_with_0():
    """The tool's files that cannot all be put in place are no install: whether the archive
    cannot be written or its files cannot all be unpacked, the failure box shows, and the setup
    ends with 0 once it is closed, with no uninstall entry and no shortcut."""
    for prepare in (unwritable_archive, drive_too_small_to_unpack):
        with steps.session("install_unwritable_" + prepare.__name__) as s:
            folder, left_as_expected = prepare(s)
            app = steps.start(s)
            steps.set_path(app, folder)
            steps.press(app, steps.INSTALL_BUTTON)
            box = steps.message_box(s, 30)
            assert box, "no failure box (%s)" % prepare.__name__
            assert not steps.box_has_error_icon(s, box), "the failure box carries no icon"
            left, top, width, height = s.geometry(box)
            s.click_screen(left + width // 2, top + height - 26)
            assert app.wait_exit(20) == 0
            assert left_as_expected(), prepare.__name__
            assert s.reg_values(steps.UNINSTALL_KEY) is None
            assert steps.shortcut_files(s) == []


def test_second_click_during_the_pauses_starts_nothing():
    with steps.session("install_second_click") as s:
        app = steps.start(s)
        steps.set_path(app, "C:\\Twice\\Shop")
        steps.press(app, steps.INSTALL_BUTTON)
        time.sleep(0.3)
        steps.press(app, steps.INSTALL_BUTTON)  # during the creation pause
        time.sleep(1.0)
        steps.press(app, steps.INSTALL_BUTTON)  # during the cleaning pause
        steps.wait_finished(app)
        assert not s.find_windows(steps.MESSAGE_BOX_TITLE, visible=True)
        assert steps.no_fatal_box(s)
        steps.expect_tool_files(s, "C:\\Twice\\Shop\\")
        steps.expect_uninstall_entry(s, "C:\\Twice\\Shop\\")
        steps.expect_shortcuts(s, "C:\\Twice\\Shop\\")
        assert steps.close_window(app) == 0


def test_close_while_installing_is_held_until_the_finish():
    # Moments after the click: the creation pause, the cleaning pause, the progress animation,
    # and the shortcut pause.
    for moment in (0.3, 1.5, 3.0, 6.0):
        with steps.session("install_close_%s" % str(moment).replace(".", "_")) as s:
            app = steps.start(s)
            steps.set_path(app, "C:\\Held")
            steps.press(app, steps.INSTALL_BUTTON)
            time.sleep(moment)
            steps.press(app, steps.CLOSE_BUTTON)
            if moment <= 3.0:  # well before the finish: the window is still there
                time.sleep(0.5)
                assert app.running() and app.map_state() == "IsViewable", moment
            code = app.wait_exit(90)
            assert code == 0, (moment, code)
            assert steps.no_fatal_box(s)
            steps.expect_tool_files(s, "C:\\Held\\")
            names = sorted(os.listdir(steps.linux_path(s, "C:\\Held")), key=str.lower)
            assert names == steps.TOOL_FILES, (moment, names)
            steps.expect_uninstall_entry(s, "C:\\Held\\")
            steps.expect_shortcuts(s, "C:\\Held\\")


if __name__ == "__main__":
    harness.run_tests()

"""The folder check judges the folder Windows would open, with the real setup.exe: every spelling
of a protected folder or a drive's root, and folder links to one, typed in the path box get the
invalid-folder box, and canary files show that nothing was deleted from any of them."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402


def short_name(s, windows_folder, name):
    """The short (8.3) name that Windows gives a folder's entry, from `dir /x`."""
    listing = s.wine_answering(lambda r: b"<DIR>" in r.stdout, "cmd", "/c", "dir", "/x",
                               windows_folder).stdout.decode("gbk", "replace")
    for line in listing.splitlines():
        fields = line.split()
        if line.rstrip().endswith(" " + name) and len(fields) >= 5 and fields[2] == "<DIR>":
            return fields[3]
    raise AssertionError("no short name for %r in %s" % (name, listing))


def test_every_spelling_of_a_protected_folder_and_links_to_one_get_the_invalid_folder_box():
    """Windows opens a folder under many spellings, and a folder link placed where the user can
    write leads wherever its maker chose. Every such way to C:\\, the Windows or the system
    folder or Program Files is refused, and nothing is deleted from any of them."""
    with steps.session("install_refused_spellings") as s:
        windows = os.path.join(s.drive_c, "windows")
        marked = [s.drive_c, windows, os.path.join(windows, "system32"),
                  os.path.join(s.drive_c, "Program Files")]
        if os.path.isdir(os.path.join(windows, "syswow64")):  # what a 32-bit setup sees as system32
            marked.append(os.path.join(windows, "syswow64"))
        canaries = [os.path.join(folder, "canary" + kind) for folder in marked
                    for kind in (".exe", ".dll", ".zip")]
        for path in canaries:
            steps.write_file(path, b"keep")
        # Folder links in the user's downloads, made on the Linux side: Wine shows a Unix link
        # to Windows programs as a folder link and follows it.
        downloads = os.path.join(steps.user_folder(s), "Downloads")
        os.makedirs(downloads, exist_ok=True)
        os.symlink(windows, os.path.join(downloads, "tools"))
        os.symlink(s.drive_c, os.path.join(downloads, "drive"))
        links = s.windows_path(downloads)
        computer = s.wine_answering(lambda r: r.stdout.strip(), "cmd", "/c",
                                    "echo %COMPUTERNAME%").stdout.decode("ascii").strip()
        assert computer and "%" not in computer, computer
        program_files = short_name(s, "C:\\", "Program Files")
        app = steps.start(s)

        spellings = [
            "\\\\?\\C:\\",
            "\\\\?\\C:\\windows",
            "\\\\.\\C:\\windows\\system32",
            "\\??\\C:\\windows",
            "\\\\?\\UNC\\localhost\\C$\\windows",
            "\\\\localhost\\C$",
            "\\\\127.0.0.1\\c$",
            "\\\\%s\\C$" % computer,
            "\\\\localhost\\ADMIN$",
            "C:/windows/system32/",
            "C:\\windows\\system32\\..",
            "C:\\" + program_files,
            "C:\\windows::$INDEX_ALLOCATION",
            "C:\\windows:x",
            "C:\\windows.",
            "C:\\windows\\system32 ",
            "C:",                       # the install joins "\\": the root, not the current folder
            links + "\\tools",          # the links
            links + "\\tools\\system32",
            "\\\\?\\" + links + "\\drive",
        ]
        for path in spellings:
            steps.expect_refused(s, app, path, canaries)
        assert s.reg_values(steps.UNINSTALL_KEY) is None
        assert steps.no_fatal_box(s)
        assert steps.close_window(app) == 0


def test_new_folders_inside_the_windows_folder_are_refused_with_nothing_made():
    """A folder that does not exist yet is judged before anything of it is made, by where its
    nearest existing folder really is: typed two levels deep inside the Windows folder, by its
    name, through a drive letter that leads there and through a folder link, it is refused and
    no folder of it is left made."""
    with steps.session("install_refused_new_folders") as s:
        windows = os.path.join(s.drive_c, "windows")
        os.symlink(windows, os.path.join(s.prefix, "dosdevices", "w:"))
        downloads = os.path.join(steps.user_folder(s), "Downloads")
        os.makedirs(downloads, exist_ok=True)
        os.symlink(windows, os.path.join(downloads, "tools"))
        app = steps.start(s)
        for path in ["C:\\windows\\newa\\newb", "W:\\newb\\newc",
                     s.windows_path(downloads) + "\\tools\\newc\\newd"]:
            steps.expect_refused(s, app, path, [])
        made = sorted(name for name in os.listdir(windows) if name.startswith("new"))
        assert made == [], made
        assert s.reg_values(steps.UNINSTALL_KEY) is None
        assert steps.no_fatal_box(s)
        assert steps.close_window(app) == 0


if __name__ == "__main__":
    harness.run_tests()

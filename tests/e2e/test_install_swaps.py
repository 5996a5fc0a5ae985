"""A folder swapped for another under its name between the install's judgement of it and its
use, with the real setup.exe: the folder judged is the only one the install would clean and
write, and a name that leads elsewhere gets the invalid-folder box. Canary files show that
nothing of the Windows folder, which the name was made to lead to, was deleted or written."""

import os
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402
from update_support import (  # noqa: E402
    PACKAGE, UpdateService, carried_archive_path, make_archive, md5_upper, setup_asking,
    start_install, status_ink)


def wait_status(s, app, shown, timeout=20):
    """Waits until the status label's ink passes the test `shown`; returns it."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        ink = status_ink(s, app)
        if shown(ink):
            return ink
        time.sleep(0.03)
    raise TimeoutError("the status label did not change as awaited")


def windows_folder_state(s):
    """{name: bytes} of the files directly in the Windows folder."""
    windows = os.path.join(s.drive_c, "windows")
    state = {}
    for name in os.listdir(windows):
        path = os.path.join(windows, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                state[name] = f.read()
    return state


def test_folder_swapped_while_the_cleaning_waits_is_neither_cleaned_nor_written():
    """The folder passes its check at the click; while the cleaning status shows, its name is
    made to lead to the Windows folder: once from outside Wine (the folder renamed, a link put
    under its name), once by a Windows program (which Windows refuses to rename the folder the
    setup holds, so it renames the folder above it and puts a folder of its own, or a link where
    it can make one, under the name). Each time the invalid-folder box shows, nothing of the
    Windows folder or of the folder put in place is deleted, nothing of the tool is written, and
    the install button lets the user choose again."""
    with steps.session("install_swapped") as s:
        windows = os.path.join(s.drive_c, "windows")
        for kind in (".exe", ".dll", ".zip"):
            steps.write_file(os.path.join(windows, "canary" + kind), b"keep")
        before = windows_folder_state(s)
        assert "notepad.exe" in before, sorted(before)
        swap = steps.linux_path(s, "C:\swapbase\swap")
        steps.write_file(os.path.join(swap, "old.exe"))
        app = steps.start(s)

        # From outside Wine: nothing refuses it, so the setup must notice.
        empty = status_ink(s, app)
        steps.set_path(app, "C:\\swapbase\\swap")
        steps.press(app, steps.INSTALL_BUTTON)
        cleaning = wait_status(s, app, lambda ink: ink.extent is not None and ink != empty)
        os.rename(swap, swap + "-away")
        os.symlink(windows, swap)
        box = steps.message_box(s, 20)
        assert box and steps.box_has_error_icon(s, box), "no invalid-folder box"
        steps.close_box(s, box)
        assert windows_folder_state(s) == before
        assert os.listdir(swap + "-away") == ["old.exe"]
        os.remove(swap)

        # From a Windows program, started beforehand and waiting for its trigger.
        trigger = os.path.join(s.dir, "swap.trigger")
        second = "C:\\swapbase2\\swap"
        probe = subprocess.Popen(["wine", os.path.join(s.build, "swap_probe.exe"), s.windows_path(trigger),
                                  second, "C:\\windows"], env=s.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        cleaning = wait_status(s, app, lambda ink: ink.extent is not None)  # the last text stays
        steps.set_path(app, second)  # a new folder: made after the creating text
        steps.press(app, steps.INSTALL_BUTTON)
        wait_status(s, app, lambda ink: ink.extent is not None and ink != cleaning)
        wait_status(s, app, lambda ink: ink == cleaning)
        with open(trigger, "w"):
            pass
        out, _ = probe.communicate(timeout=60)
        report = dict(pair.split("=") for pair in out.decode("ascii").split())
        assert report["rename_folder"] == "0", report  # refused while the setup holds it
        assert report["rename_parent"] == "1", report
        assert report["link"] == "1" or report["real_folder"] == "1", report
        box = steps.message_box(s, 20)
        assert box and steps.box_has_error_icon(s, box), "no invalid-folder box"
        steps.close_box(s, box)
        assert windows_folder_state(s) == before
        placed = steps.linux_path(s, second)
        if report["real_folder"] == "1":
            assert sorted(os.listdir(placed)) == ["canary.dll", "canary.exe"], os.listdir(placed)
        assert os.listdir(steps.linux_path(s, "C:\\swapbase2-away\\swap")) == []
        assert s.reg_values(steps.UNINSTALL_KEY) is None

        # The install button stayed usable: a folder inside Program Files installs.
        steps.install(app, "C:\\Program Files\\Tovaro")
        steps.expect_tool_files(s, "C:\\Program Files\\Tovaro\\")
        assert windows_folder_state(s) == before
        assert steps.no_fatal_box(s)
        assert steps.close_window(app) == 0


def test_folder_swapped_while_the_carried_archive_is_unpacked_takes_no_more_of_it():
    """The carried archive's entries are written by names joined to the install folder's. As
    soon as the first one shows, the install folder is renamed away and a link to the Windows
    folder put under its name: no later entry is written, nothing of the Windows folder
    changes, the invalid-folder box shows, and the window closes as usual."""
    with steps.session("install_swapped_unpacking") as s:
        windows = os.path.join(s.drive_c, "windows")
        steps.write_file(os.path.join(windows, "canary.fne"), b"keep")
        before = windows_folder_state(s)
        app = steps.start(s)
        folder = steps.linux_path(s, "C:\\Unpacked")
        with zipfile.ZipFile(carried_archive_path(s.build)) as carried:
            first = os.path.join(folder, carried.namelist()[0])
        steps.set_path(app, "C:\\Unpacked")
        steps.press(app, steps.INSTALL_BUTTON)
        wait_for(lambda: os.path.exists(first), 60, "no entry was written")
        os.rename(folder, folder + "-away")
        os.symlink(windows, folder)

        box = steps.message_box(s, 20)
        assert box and steps.box_has_error_icon(s, box), "no invalid-folder box"
        steps.close_box(s, box)
        written = set(os.listdir(folder + "-away")) & set(steps.TOOL_FILES)
        assert 0 < len(written) < len(steps.TOOL_FILES), sorted(written)  # the swap came mid-way
        after = windows_folder_state(s)
        assert after == before, "written into the Windows folder: %s" % sorted(
            name for name in set(after) | set(before) if after.get(name) != before.get(name))
        assert steps.no_fatal_box(s)
        assert steps.close_window(app) == 0
        assert windows_folder_state(s) == before
        os.remove(folder)


# Entries enough that unpacking them takes a second or more (each is a file of its own), far
# longer than noticing the first one takes.
SWAP_ENTRIES = 4000


def wait_for(found, timeout, what):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = found()
        if value:
            return value
        time.sleep(0.002)
    raise TimeoutError(what)


def test_folder_swapped_while_the_update_unpacks_takes_no_more_of_it():
    """The update's archive is unpacked into a staging folder below the install folder, each
    entry written by a name joined to the install folder's. As soon as the first entry shows,
    the install folder is renamed away and its name made to lead to a folder whose staging name
    is a link to the Windows folder: no later entry lands there, nothing of the Windows folder
    or of the folder renamed away is deleted, the update is not applied, and the setup still
    reaches its finish."""
    with steps.session("update_swapped") as s:
        windows = os.path.join(s.drive_c, "windows")
        steps.write_file(os.path.join(windows, "canary.txt"), b"keep")
        before = windows_folder_state(s)
        names = ["e%04d.txt" % number for number in range(SWAP_ENTRIES)]
        archive = make_archive(os.path.join(s.dir, "update.zip"), {name: b"new" for name in names})
        with UpdateService(s.dir, "--archive", "gengxin.zip=" + archive) as service:
            setup_exe, _ = setup_asking(s, service.port)
            folder = "C:\\SwapTool"
            install_dir = steps.linux_path(s, folder)
            staging = os.path.join(install_dir, "gengxin.staging")
            app = start_install(s, setup_exe, folder)
            wait_for(lambda: os.path.isdir(staging) and os.listdir(staging), 120, "nothing was staged")
            os.rename(install_dir, install_dir + "-away")
            decoy = steps.linux_path(s, "C:\\Decoy")
            os.makedirs(decoy)
            os.symlink(windows, os.path.join(decoy, "gengxin.staging"))
            os.symlink(decoy, install_dir)

            wait_for(lambda: steps.button_face(app) == "try-now", 120, "no finished window")
            staged = os.listdir(os.path.join(install_dir + "-away", "gengxin.staging"))
            assert 0 < len(staged) < SWAP_ENTRIES, len(staged)  # the swap came mid-way
            assert windows_folder_state(s) == before
            assert os.listdir(decoy) == ["gengxin.staging"]
            away = os.listdir(install_dir + "-away")
            assert set(steps.TOOL_FILES) <= set(away), sorted(away)
            assert not set(names) & set(away)  # nothing applied
            assert steps.no_fatal_box(s)
            assert steps.close_window(app) == 0
            assert windows_folder_state(s) == before
            os.remove(install_dir)


# ---- A swap in the middle of a step that deletes or moves name after name. Each case swaps the
# install folder once from outside Wine (the folder renamed, a link put under its name) and once
# from a Windows program (which renames the folder above the held one and puts a link, or where
# it can make none the canaries' folder itself, under the name). The canaries bear the names the
# step works through; at most the one name in hand at the moment of the swap may be touched.

# Names enough that working through them takes a few seconds, far longer than noticing the
# first few gone takes.
SWAP_NAMES = 1500
SWAP_MODES = ("outside", "program")


def write_names(folder, names, data):
    os.makedirs(folder, exist_ok=True)
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def touched(folder, names, data=b"keep"):
    """How many of the canaries in `folder` are gone or changed."""
    count = 0
    for name in names:
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            count += 1
            continue
        with open(path, "rb") as f:
            count += f.read() != data
    return count


def count_present(folder, names):
    try:
        return len(set(os.listdir(folder)) & set(names))
    except FileNotFoundError:
        return 0


class ProgramSwap:
    """swap_probe.exe started beforehand, waiting for its trigger: it renames the folder above
    `folder`, makes it anew and puts a link to `target` under `folder`'s name, or `target` itself
    where Wine makes no link."""

    def __init__(self, s, folder, target):
        self.trigger = os.path.join(s.dir, "swap-%d.trigger" % time.monotonic_ns())
        self.proc = subprocess.Popen(["wine", os.path.join(s.build, "swap_probe.exe"), s.windows_path(self.trigger),
                                      folder, target, "move"], env=s.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)

    def swap(self):
        """Swaps; True when a link was put under the name (the canaries stay where they were),
        False when the canaries' folder itself was moved there."""
        with open(self.trigger, "w"):
            pass
        out, _ = self.proc.communicate(timeout=60)
        report = dict(pair.split("=") for pair in out.decode("ascii").split())
        assert report["rename_folder"] == "0", report  # refused while the setup holds it
        assert report["rename_parent"] == "1", report
        assert report["link"] == "1" or report["real_folder"] == "1", report
        return report["link"] == "1"


def swap_folder(s, mode, folder, decoy, probe):
    """Makes the install folder's name `folder` (Windows text) lead to `decoy` (Linux path) by
    `mode`; returns (where the decoy's names are now, where the install folder went)."""
    place = steps.linux_path(s, folder)
    parent = os.path.dirname(place)
    if mode == "outside":
        os.rename(place, place + "-away")
        os.symlink(decoy, place)
        return decoy, place + "-away"
    linked = probe.swap()
    return (decoy if linked else place), os.path.join(parent + "-away", os.path.basename(place))


def click_swapped_while_names_go(case, below, names):
    """The install click deletes `names` from the folder `below` in the install folder ("" for
    the folder itself); once the first few are gone, the folder's name is made to lead to a
    folder holding canaries of the same names there (below it, a link to them from outside
    Wine). The invalid-folder box shows, and no canary but the name in hand is deleted."""
    with steps.session(case) as s:
        app = steps.start(s)
        for mode in SWAP_MODES:
            folder = "C:\\%s-%s\\victim" % (case, mode)
            watched = os.path.join(steps.linux_path(s, folder), below)
            write_names(watched, names, b"old")
            decoy = steps.linux_path(s, "C:\\decoy-%s" % mode)
            canaries = os.path.join(decoy, below)
            if mode == "outside" and below:
                canaries = steps.linux_path(s, "C:\\canaries-%s" % mode)
                os.makedirs(decoy)
                os.symlink(canaries, os.path.join(decoy, below))
            write_names(canaries, names, b"keep")
            probe = ProgramSwap(s, folder, s.windows_path(decoy)) if mode == "program" else None
            steps.set_path(app, folder)
            steps.press(app, steps.INSTALL_BUTTON)
            wait_for(lambda: count_present(watched, names) <= SWAP_NAMES - 6, 60, "no name went")
            place, away = swap_folder(s, mode, folder, decoy, probe)
            if mode == "program":
                canaries = os.path.join(place, below)
            # The 32-bit build under emulation, with a second clone's tests beside it, was seen to
            # show the box more than 30 s after the swap.
            box = steps.message_box(s, 120)
            assert box and steps.box_has_error_icon(s, box), "no invalid-folder box (%s)" % mode
            steps.close_box(s, box)
            assert touched(canaries, names) <= 1, (mode, touched(canaries, names))
            left = count_present(os.path.join(away, below), names)
            assert 0 < left <= SWAP_NAMES - 6, (mode, left)  # the swap came mid-way
        assert s.reg_values(steps.UNINSTALL_KEY) is None
        assert steps.no_fatal_box(s)
        assert steps.close_window(app) == 0


def test_folder_swapped_while_old_files_are_deleted_takes_no_more_names():
    click_swapped_while_names_go("install_swapped_cleaning", "", ["v%04d.exe" % n for n in range(SWAP_NAMES)])


def test_folder_swapped_while_an_old_staging_folder_is_removed_takes_no_more_names():
    """What an abandoned update staged is removed at the click, name after name."""
    click_swapped_while_names_go("install_swapped_staging", "gengxin.staging",
                                 ["s%04d.txt" % n for n in range(SWAP_NAMES)])


def update_moved_while_swapped(mode):
    """The staged update passed its check and moves into the install folder name after name;
    once the first few are there, the folder's name is made to lead to a folder of canaries
    bearing the update's names, whose staging folder holds the update's files (a link to the
    real one from outside Wine). The update is abandoned there, no canary but the name in hand
    is replaced, and the setup reaches its finish."""
    names = ["e%04d.txt" % number for number in range(SWAP_NAMES)]
    new_package = b"the application package, next version\r\n" * 20
    with steps.session("update_swapped_move_" + mode) as s:
        entries = {name: b"new" for name in names}
        entries[PACKAGE] = new_package
        archive = make_archive(os.path.join(s.dir, "update.zip"), entries)
        with UpdateService(s.dir, "--md5", md5_upper(new_package), "--archive", "gengxin.zip=" + archive) as service:
            setup_exe, _ = setup_asking(s, service.port)
            folder = "C:\\move\\tool"
            install_dir = steps.linux_path(s, folder)
            decoy = steps.linux_path(s, "C:\\decoy")
            write_names(decoy, names, b"keep")
            if mode == "outside":
                os.symlink(os.path.join(install_dir + "-away", "gengxin.staging"), os.path.join(decoy, "gengxin.staging"))
            else:
                write_names(os.path.join(decoy, "gengxin.staging"), names, b"new")
            probe = ProgramSwap(s, folder, s.windows_path(decoy)) if mode == "program" else None
            app = start_install(s, setup_exe, folder)
            wait_for(lambda: count_present(install_dir, names) >= 4, 120, "nothing of the update moved")
            place, away = swap_folder(s, mode, folder, decoy, probe)
            wait_for(lambda: steps.button_face(app) == "try-now", 120, "no finished window")
            assert touched(place, names) <= 1, touched(place, names)
            moved = count_present(away, names)
            assert 4 <= moved < SWAP_NAMES, moved  # abandoned mid-way
            assert steps.no_fatal_box(s)
            assert steps.close_window(app) == 0
            assert touched(place, names) <= 1


def test_folder_swapped_from_outside_while_the_update_moves_into_place_takes_no_more_names():
    update_moved_while_swapped("outside")


def test_folder_swapped_by_a_program_while_the_update_moves_into_place_takes_no_more_names():
    update_moved_while_swapped("program")


if __name__ == "__main__":
    harness.run_tests()

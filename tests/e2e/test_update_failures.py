"""Update replies that must not lead to an update: a service that cannot be reached, resets
the connection or answers with an error page, replies that fail their check or name no
archive, and an archive larger than the install folder's drive can take. Each road still ends
in the finished window, with the carried files untouched and no archive or staging folder left
behind.
"""

import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402
from test_update import NEW_PACKAGE, install_road  # noqa: E402
from update_support import (  # noqa: E402
    PACKAGE, UpdateService, assert_leftovers_gone, carried_files, folder_files, make_archive, md5_upper,
    setup_asking, start_install, wait_finished)


def road(mode, reached):
    """The stand-in answers in `mode`; `reached`: whether it sees the request at all (a refused
    connection reaches nobody)."""
    carried = carried_files(harness.build_dir())
    args = ["--md5", md5_upper(NEW_PACKAGE), "--mode", mode]
    if reached:
        args += ["--delay-reply", "2"]
    files, requests, host, stages = install_road("update_" + mode.replace("-", "_"), args,
                                                 {PACKAGE: NEW_PACKAGE})
    assert files == carried, sorted(set(files) ^ set(carried))
    assert [r["path"] for r in requests] == (["/gengxin.php"] if reached else []), requests
    assert "downloading" not in stages and "storing" not in stages, stages
    if reached:  # the request was held for two seconds, so its status was on screen
        assert "checking" in stages, stages


def test_no_update_when_refuse():
    road("refuse", False)


def test_no_update_when_reset():
    road("reset", True)


def test_no_update_when_error500():
    road("error500", True)


def test_no_update_when_empty():
    road("empty", True)


def test_no_update_when_bad_check():
    road("bad-check", True)


def test_no_update_when_one_field():
    road("one-field", True)


class DriveWatch:
    """Looks at a drive every few milliseconds until stopped: whether `folder` on it ever
    showed, and the least free space it had."""

    def __init__(self, drive, folder):
        self.drive, self.folder = drive, folder
        self.folder_seen = False
        self.least_free = self.free()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def free(self):
        st = os.statvfs(self.drive)
        return st.f_bavail * st.f_frsize

    def _run(self):
        while not self._stop.wait(0.01):
            self.folder_seen = self.folder_seen or os.path.exists(self.folder)
            self.least_free = min(self.least_free, self.free())

    def stop(self):
        self._stop.set()
        self._thread.join()


def test_no_update_when_it_would_unpack_to_more_than_the_drive_has_free():
    """Installed onto a drive of 64 MiB, an update whose archive unpacks to 96 MiB (well below
    the 4 GiB that no update passes, above what the drive has free) is refused before anything
    of it is unpacked: the staging folder never shows, the drive never fills, and the carried
    files stay as they are."""
    carried = carried_files(harness.build_dir())
    with steps.session("update_beyond_free_space") as s:
        drive = s.small_drive("s", 64)
        package = bytes(96 << 20)
        archive = make_archive(os.path.join(s.dir, "update.zip"), {"first.txt": b"first", PACKAGE: package})
        with UpdateService(s.dir, "--md5", md5_upper(package), "--archive", "gengxin.zip=" + archive) as service:
            setup_exe, _ = setup_asking(s, service.port)
            install_dir = os.path.join(drive, "TestTool")
            watch = DriveWatch(drive, os.path.join(install_dir, "gengxin.staging"))
            assert watch.least_free < len(package), watch.least_free
            app = start_install(s, setup_exe, "S:\\TestTool\\")
            try:
                wait_finished(s, app, install_dir)
            finally:
                watch.stop()
            assert [r["path"] for r in service.requests()] == ["/gengxin.php", "/archives/gengxin.zip"]
            assert not watch.folder_seen, "the archive was unpacked"
            assert watch.least_free > 16 << 20, "the drive filled up to %d bytes free" % watch.least_free
            files = folder_files(install_dir)
            assert files == carried, sorted(k for k in set(files) | set(carried) if files.get(k) != carried.get(k))
            assert_leftovers_gone(install_dir)
            assert steps.no_fatal_box(s)
            assert steps.close_window(app) == 0


if __name__ == "__main__":
    harness.run_tests()

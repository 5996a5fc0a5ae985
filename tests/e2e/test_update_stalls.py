"""An update service that stops answering, or answers far more than any real one: the window
still closes at once and the install stays whole, a silent service is given up after the
network timeout, a reply that trickles on without end is given up 30 seconds after the request,
an update unpacked when the window closes is abandoned at once (what it staged is gone after the
next install), and an oversized reply counts as none. Also: a setup started from another
current folder still gives the launcher its own folder.
"""

import contextlib
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402
from test_update import INSTALL, NEW_PACKAGE, SETUP_DIR  # noqa: E402
from update_support import (  # noqa: E402
    PACKAGE, UPDATE_LEFTOVERS, UpdateService, assert_leftovers_gone, carried_files, folder_files, make_archive,
    md5_upper, press_try_now, setup_asking, start_install, wait_finished)

# How long the setup waits for a silent service (the internet library's timeout), and what the
# steps around it add at most: a pause or two, the finish, and the load of a busy test machine.
NETWORK_TIMEOUT = 10
SLACK = 20
# How long the setup waits for a reply that keeps coming a byte at a time and never ends, and how
# long a download may bring less than a kilobyte.
REPLY_WINDOW = 30
DOWNLOAD_WINDOW = 30
# The most entries an update archive may have, and how many of them are staged when the window is
# closed: a thousand, which take seconds to delete (500 took 2 s on the emulated 32-bit build),
# and still far from all of them (a loaded machine running the 32-bit build under emulation
# unpacks a few dozen a second, an idle one a few hundred).
MOST_UPDATE_ENTRIES = 10000
STAGED_AT_THE_CLOSE = 1000


def expect_whole_install(s, install_dir):
    """The carried files, the uninstall entry and the shortcuts are there; no archive, no
    staging folder."""
    carried = carried_files(s.build)
    files = folder_files(install_dir)
    assert files == carried, sorted(k for k in set(files) | set(carried) if files.get(k) != carried.get(k))
    assert_leftovers_gone(install_dir)
    steps.expect_uninstall_entry(s, INSTALL)
    steps.expect_shortcuts(s, INSTALL)


@contextlib.contextmanager
def install_against(name, service_args, archive=None):
    """A session whose setup asks a stand-in started with these arguments (and, given entries,
    an update archive of them), with the install under way: yields (session, service, app)."""
    with steps.session(name) as s:
        s.unmanaged_windows()  # a close is timed: no wait for a window manager that is not there
        args = list(service_args)
        if archive is not None:
            args += ["--archive", "gengxin.zip=" + make_archive(os.path.join(s.dir, "update.zip"), archive)]
        with UpdateService(s.dir, *args) as service:
            setup_exe, _ = setup_asking(s, service.port)
            yield s, service, start_install(s, setup_exe, INSTALL)


def timed_close(app):
    """Clicks the window's close button; returns (exit code, seconds from the click to the
    program's end)."""
    app.move(*steps.CLOSE_BUTTON)
    time.sleep(0.1)  # the button sees the pointer arrive first, as with any click
    clicked = time.time()
    app.session.xdotool("click", "1")
    code = app.wait_exit(60)
    return code, time.time() - clicked


def close_at_once(app):
    """Closes the window and checks that the process ends within 2 seconds of the click, with
    code 0; returns the seconds it took. The 2 seconds are the program's own: what the click's
    way through X and Wine and the program's teardown cost on a machine loaded by whatever runs
    beside the test is measured, when the close took longer, on an idle setup's close in the same
    session, and allowed on top. A close that waits for the service or the unpacking takes many
    seconds more than that."""
    code, took = timed_close(app)
    assert code == 0, code
    if took >= 2.0:
        idle = steps.start(app.session, folder="C:\\idle")
        time.sleep(0.5)
        idle_code, floor = timed_close(idle)
        assert idle_code == 0, idle_code
        print("the close took %.2f s; an idle setup's close %.2f s" % (took, floor))
        assert took < 2.0 + floor, \
            "the setup took %.2f s to end after the close (an idle one %.2f s)" % (took, floor)
    return took


def close_while_waiting(name, service_args, waiting_for, archive=None):
    """Installs against a service that falls silent, closes the window once the setup waits for
    it, and checks that the process ends within 2 seconds with code 0 and a whole install. A
    download under way holds its archive open, so that the close cannot take it away as a name:
    the next install removes it."""
    with install_against(name, service_args, archive) as (s, service, app):
        requests = service.wait_requests(waiting_for, timeout=90)
        assert requests[-1]["answer"].startswith(("update-reply:stall", "archive:")), requests
        time.sleep(1.5)  # well inside the wait for the service
        close_at_once(app)
        install_dir = steps.linux_path(s, INSTALL)
        if archive is None:
            expect_whole_install(s, install_dir)
        else:
            left = sorted(set(folder_files(install_dir)) - set(carried_files(s.build)))
            assert left in ([], ["gengxin.zip"]), left
            again = start_install(s, setup_asking(s, service.port)[0], INSTALL)
            wait_finished(s, again, install_dir, timeout=NETWORK_TIMEOUT + SLACK + 5)
            expect_whole_install(s, install_dir)
            assert steps.close_window(again) == 0
        assert steps.no_fatal_box(s)


def finish_despite(name, service_args, archive=None):
    """Installs against a service that falls silent and waits: the setup gives it up after the
    network timeout and finishes as for an unreachable service, with nothing of the update."""
    with install_against(name, service_args, archive) as (s, service, app):
        service.wait_requests(1, timeout=90)
        started = time.time()
        install_dir = steps.linux_path(s, INSTALL)
        wait_finished(s, app, install_dir, timeout=NETWORK_TIMEOUT + SLACK + (5 if archive else 0))
        print("finished %.1f s after the update request" % (time.time() - started))
        expect_whole_install(s, install_dir)
        assert steps.close_window(app) == 0


def stalled_archive_args():
    return ["--md5", md5_upper(NEW_PACKAGE), "--stall-archive-after", "20000"]


def big_archive_entries():
    # Incompressible enough that half of the archive is far from all of it.
    return {PACKAGE: NEW_PACKAGE, "plresdll.epk": os.urandom(200000)}


def test_close_while_the_service_says_nothing_ends_at_once():
    close_while_waiting("stall_check_close", ["--mode", "stall"], 1)


def test_close_while_the_download_stalls_ends_at_once_and_applies_nothing():
    close_while_waiting("stall_download_close", stalled_archive_args(), 2, big_archive_entries())


def test_a_silent_service_is_given_up_and_the_install_finishes():
    finish_despite("stall_check_wait", ["--mode", "stall"])


def test_a_download_that_stalls_half_way_is_given_up_and_applies_nothing():
    finish_despite("stall_download_wait", stalled_archive_args(), big_archive_entries())


def test_a_reply_that_trickles_on_is_given_up_and_the_install_finishes():
    """A byte every 5 seconds never lets the network timeout pass: the reply is given up once it
    has not ended 30 seconds after the request, and the install finishes with nothing of the
    update (the reply would have named one)."""
    with install_against("trickle_check_wait", ["--mode", "trickle", "--md5", md5_upper(NEW_PACKAGE)],
                         {PACKAGE: NEW_PACKAGE}) as (s, service, app):
        service.wait_requests(1, timeout=90)
        started = time.time()
        install_dir = steps.linux_path(s, INSTALL)
        wait_finished(s, app, install_dir, timeout=REPLY_WINDOW + SLACK)
        took = time.time() - started
        print("finished %.1f s after the update request" % took)
        assert took >= REPLY_WINDOW - 5, "finished %.1f s after the request: not the trickle's end" % took
        assert [r["path"] for r in service.requests()] == ["/gengxin.php"], service.requests()
        expect_whole_install(s, install_dir)
        assert steps.close_window(app) == 0


def test_a_download_that_trickles_is_given_up_and_applies_nothing():
    """After a burst, the archive comes a byte every 5 seconds and never falls silent for the
    network timeout: the download is given up once less than a kilobyte came in 30 seconds, and
    the install finishes with nothing of the update."""
    with install_against("trickle_download_wait", stalled_archive_args() + ["--trickle-archive"],
                         big_archive_entries()) as (s, service, app):
        requests = service.wait_requests(2, timeout=90)
        assert requests[-1]["answer"].startswith("archive:"), requests
        started = time.time()
        install_dir = steps.linux_path(s, INSTALL)
        wait_finished(s, app, install_dir, timeout=DOWNLOAD_WINDOW + SLACK + 5)
        took = time.time() - started
        print("finished %.1f s after the download's request" % took)
        assert took >= DOWNLOAD_WINDOW - 5, "finished %.1f s after the request: not the window's end" % took
        expect_whole_install(s, install_dir)
        assert steps.close_window(app) == 0


def staged_count(folder):
    """Names in a folder, 0 while it is not there."""
    try:
        return len(os.listdir(folder))
    except OSError:
        return 0


def test_close_while_the_update_is_unpacked_ends_at_once_and_the_next_install_removes_what_it_left():
    """An update of as many small entries as an archive may have takes a while to unpack into
    the staging folder: a close with thousands of them staged ends the process within 2 seconds
    with nothing of the update applied, and what the close had no time to remove is gone after
    the next install."""
    entries = {PACKAGE: NEW_PACKAGE, "many/": b""}
    entries.update(("many/f%04d.tvbd" % i, b"x") for i in range(MOST_UPDATE_ENTRIES - len(entries)))
    with install_against("close_while_unpacking", ["--md5", md5_upper(NEW_PACKAGE)], entries) as (s, service, app):
        install_dir = steps.linux_path(s, INSTALL)
        staging = os.path.join(install_dir, "gengxin.staging", "many")
        deadline = time.time() + 300
        while time.time() < deadline and staged_count(staging) < STAGED_AT_THE_CLOSE:
            time.sleep(0.02)
        staged = staged_count(staging)
        assert staged >= STAGED_AT_THE_CLOSE, "only %d entries were unpacked" % staged
        took = close_at_once(app)
        left = staged_count(staging)
        print("closed with %d entries staged in %.2f s, leaving %d" % (staged, took, left))
        # Closed while unpacking: nothing of the update reached the install.
        files = folder_files(install_dir)
        installed = {k: v for k, v in files.items() if k.split("/")[0] not in UPDATE_LEFTOVERS}
        carried = carried_files(s.build)
        assert installed == carried, sorted(k for k in set(installed) | set(carried)
                                            if installed.get(k) != carried.get(k))
        # The next install, against a service that offers nothing, removes what the close left.
        quiet_dir = os.path.join(s.dir, "quiet")
        os.makedirs(quiet_dir)
        with UpdateService(quiet_dir, "--mode", "empty") as quiet:
            again = start_install(s, setup_asking(s, quiet.port)[0], INSTALL)
            wait_finished(s, again, install_dir)
            expect_whole_install(s, install_dir)
            assert steps.close_window(again) == 0
        assert steps.no_fatal_box(s)


# The install folder on a small drive of its own, and what the update must leave free there.
SMALL_DRIVE_MIB = 32
SMALL_INSTALL = "S:\\TestTool\\"
KEPT_FREE = 512 * 1024


class DriveWatch(threading.Thread):
    """Looks at a drive's free space and a file's size every 10 ms until stopped: the least free
    space and the largest size seen."""

    def __init__(self, drive, path):
        super().__init__(daemon=True)
        self.drive, self.path = drive, path
        self.least_free, self.largest = None, 0
        self.done = threading.Event()

    def run(self):
        while not self.done.is_set():
            stat = os.statvfs(self.drive)
            free = stat.f_bavail * stat.f_frsize
            self.least_free = free if self.least_free is None else min(self.least_free, free)
            with contextlib.suppress(OSError):
                self.largest = max(self.largest, os.path.getsize(self.path))
            time.sleep(0.01)

    def stop(self):
        self.done.set()
        self.join()


def test_a_download_that_never_ends_stops_before_the_drive_is_full():
    """The archive's body never ends, as fast as the setup takes it and at 2 MB/s: the download
    stops before it would take the drive's last mebibyte (a drive of 32 MiB holding the install),
    the update is given up with nothing applied, and the install reaches its finish."""
    for rate in (0, 2000000):
        with steps.session("endless_download_%d" % rate) as s:
            s.unmanaged_windows()
            drive = s.small_drive("s", SMALL_DRIVE_MIB)
            install_dir = os.path.join(drive, "TestTool")
            archive = make_archive(os.path.join(s.dir, "update.zip"), {PACKAGE: NEW_PACKAGE})
            args = ["--md5", md5_upper(NEW_PACKAGE), "--archive", "gengxin.zip=" + archive, "--endless-archive",
                    "--endless-rate", str(rate), "--stall-seconds", "30"]
            with UpdateService(s.dir, *args) as service:
                watch = DriveWatch(drive, os.path.join(install_dir, "gengxin.zip"))
                watch.start()
                try:
                    app = start_install(s, setup_asking(s, service.port)[0], SMALL_INSTALL)
                    wait_finished(s, app, install_dir, timeout=120)
                finally:
                    watch.stop()
                ended = [r["answer"] for r in service.requests() if r["answer"].startswith("archive-ended:")]
                print("%s B/s: the archive grew to %d bytes, the drive kept %d bytes free, the service %s"
                      % (rate or "unbounded", watch.largest, watch.least_free, ended))
                assert watch.largest > 8 << 20, "the download stopped early: %d bytes" % watch.largest
                assert watch.least_free >= KEPT_FREE, "the drive was left %d bytes free" % watch.least_free
                assert ended, "the download did not stop: %s" % service.requests()
                carried = carried_files(s.build)
                assert folder_files(install_dir) == carried
                assert_leftovers_gone(install_dir)
                steps.expect_uninstall_entry(s, SMALL_INSTALL)
                assert steps.close_window(app) == 0


def test_a_reply_far_larger_than_any_real_one_is_no_reply():
    with install_against("update_huge_reply", ["--md5", md5_upper(NEW_PACKAGE), "--reply-padding", "70000"],
                         {PACKAGE: NEW_PACKAGE}) as (s, service, app):
        install_dir = steps.linux_path(s, INSTALL)
        wait_finished(s, app, install_dir)
        assert [r["path"] for r in service.requests()] == ["/gengxin.php"], service.requests()
        expect_whole_install(s, install_dir)
        assert steps.close_window(app) == 0


def test_started_from_another_folder_the_launcher_still_gets_the_setups_folder():
    """As a shortcut or Explorer may start it: the current folder is not the setup's own."""
    with steps.session("other_current_folder") as s:
        with UpdateService(s.dir, "--mode", "empty") as service:
            setup_exe, _ = setup_asking(s, service.port)
            elsewhere = steps.linux_path(s, "C:\\Elsewhere")
            os.makedirs(elsewhere, exist_ok=True)
            app = s.start_setup(setup_exe, cwd=elsewhere)
            app.wait_window(timeout=60)
            time.sleep(0.8)
            steps.set_path(app, INSTALL)
            steps.press(app, steps.INSTALL_BUTTON)
            wait_finished(s, app, steps.linux_path(s, INSTALL))
            press_try_now(s, app, SETUP_DIR)


if __name__ == "__main__":
    harness.run_tests()

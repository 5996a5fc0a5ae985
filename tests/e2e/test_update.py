"""The update check at the end of an install, against the update service stand-in.

Each road installs the tool into C:\\TestTool through the window, with a setup that asks a
stand-in on 127.0.0.1, and then looks at the install folder, the requests the stand-in got,
the status texts that showed on the way, the finished window and the try-now button.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from install_steps import linux_path  # noqa: E402
from update_support import (  # noqa: E402
    DOWNLOAD_AGENT, PACKAGE, REQUEST_AGENT, StatusWatch, UpdateService, assert_leftovers_gone,
    carried_files, folder_files, header, is_subsequence, make_archive, md5_upper,
    press_try_now, setup_asking, start_install, wait_finished)

INSTALL = "C:\\TestTool\\"
SETUP_DIR = "C:\\SetupFiles"
NEW_PACKAGE = b"the application package, next version\r\n" * 200


def check_update_request(request, host):
    assert request["request_line"] == "GET /gengxin.php?typ=pltype HTTP/1.1", request["request_line"]
    assert header(request, "User-Agent") == REQUEST_AGENT, request["headers"]
    assert header(request, "Accept") == "*/*", request["headers"]
    assert header(request, "Referer") == "http://%s/gengxin.php?typ=pltype" % host, request["headers"]
    assert header(request, "Accept-Language") == "zh-cn", request["headers"]
    assert header(request, "Content-Type") == "application/x-www-form-urlencoded", request["headers"]
    assert header(request, "Cookie") is None, request["headers"]


def install_road(name, service_args, archive_entries=None, prepare=None):
    """Runs one install against a stand-in; returns (session state after the finish and the
    try-now click, requests, stages). `prepare(session)`, when given, runs before the setup
    starts. The session is closed before returning."""
    with harness.Session(name) as s:
        if prepare is not None:
            prepare(s)
        args = list(service_args)
        if archive_entries is not None:
            args += ["--archive", "gengxin.zip=" + make_archive(os.path.join(s.dir, "update.zip"),
                                                                 archive_entries)]
        with UpdateService(s.dir, *args) as service:
            setup_exe, host = setup_asking(s, service.port)
            app = start_install(s, setup_exe, INSTALL)
            watch = StatusWatch(s, app)
            install_dir = linux_path(s, INSTALL)
            try:
                wait_finished(s, app, install_dir)
            finally:
                watch.stop()
                s.screenshot("finished.png")
            files = folder_files(install_dir)
            assert_leftovers_gone(install_dir)
            press_try_now(s, app, SETUP_DIR)
            # The try-now click waited for the thread's finish; nothing changes after it.
            assert folder_files(install_dir) == files
            return files, service.requests(), host, watch.stages()


def test_reply_naming_the_installed_package_means_no_update():
    carried = carried_files(harness.build_dir())
    files, requests, host, stages = install_road(
        "update_same_package", ["--md5", md5_upper(carried[PACKAGE]), "--delay-reply", "2",
                                "--url", "{base}/archives/gengxin.zip"],
        {PACKAGE: NEW_PACKAGE})
    assert files == carried, sorted(set(files) ^ set(carried))
    assert len(requests) == 1, requests
    check_update_request(requests[0], host)
    assert is_subsequence(["shortcuts", "checking"], stages), stages
    assert "downloading" not in stages and "storing" not in stages, stages


def test_changed_package_with_matching_archive_is_applied():
    carried = carried_files(harness.build_dir())
    archive = {PACKAGE: NEW_PACKAGE, "plresdll.epk": b"new resources", "data/": b"",
               "data/templates.tvbd": b"new templates"}
    files, requests, host, stages = install_road(
        "update_applied", ["--md5", md5_upper(NEW_PACKAGE), "--delay-reply", "2", "--delay-archive", "2"],
        archive)
    expected = dict(carried)
    expected.update({PACKAGE: NEW_PACKAGE, "plresdll.epk": b"new resources",
                     "data/templates.tvbd": b"new templates"})
    assert files == expected, sorted(k for k in set(files) | set(expected) if files.get(k) != expected.get(k))
    assert len(requests) == 2, requests
    check_update_request(requests[0], host)
    download = requests[1]
    assert download["request_line"] == "GET /archives/gengxin.zip HTTP/1.0", download["request_line"]
    assert header(download, "User-Agent") == DOWNLOAD_AGENT, download["headers"]
    assert header(download, "Accept") == "*/*", download["headers"]
    assert is_subsequence(["shortcuts", "checking", "downloading", "storing"], stages), stages


def test_archive_whose_package_differs_from_the_reply_changes_nothing():
    carried = carried_files(harness.build_dir())
    archive = {PACKAGE: b"a package nobody named", "plresdll.epk": b"tampered", "extra.dll": b"x"}
    files, requests, host, stages = install_road(
        "update_mismatch", ["--md5", md5_upper(NEW_PACKAGE), "--delay-reply", "2", "--delay-archive", "2"], archive)
    assert files == carried, sorted(k for k in set(files) | set(carried) if files.get(k) != carried.get(k))
    assert [r["path"] for r in requests] == ["/gengxin.php", "/archives/gengxin.zip"], requests
    assert is_subsequence(["checking", "downloading", "storing"], stages), stages


def test_reply_with_an_empty_url_fetches_nothing():
    carried = carried_files(harness.build_dir())
    files, requests, host, stages = install_road(
        "update_empty_url", ["--md5", md5_upper(NEW_PACKAGE), "--mode", "empty-url", "--delay-reply", "2"])
    assert files == carried, sorted(set(files) ^ set(carried))
    assert [r["path"] for r in requests] == ["/gengxin.php"], requests
    # The update steps still run, with nothing to download.
    assert is_subsequence(["checking", "downloading", "storing"], stages), stages


def test_error_page_instead_of_the_archive_changes_nothing():
    carried = carried_files(harness.build_dir())
    files, requests, host, stages = install_road(
        "update_archive_error", ["--md5", md5_upper(NEW_PACKAGE), "--archive-error", "--delay-reply", "2"],
        {PACKAGE: NEW_PACKAGE})
    assert files == carried, sorted(set(files) ^ set(carried))
    assert [r["answer"] for r in requests] == ["update-reply:good", "archive-error500:gengxin.zip"], requests
    assert is_subsequence(["checking", "downloading", "storing"], stages), stages


def test_links_in_the_install_folder_are_not_written_through_by_the_update():
    """Before the install, someone who may write into the install folder has made its "data" a
    link to a folder elsewhere and linked "notes.tvbd" (a name the cleaning leaves and the
    carried archive does not hold) to a read-only file elsewhere. The update has files for
    both: the link to the file is replaced, the linked folder gets nothing, the targets stay
    as they were, and the rest of the update is applied."""
    carried = carried_files(harness.build_dir())
    archive = {PACKAGE: NEW_PACKAGE, "plresdll.epk": b"new resources", "notes.tvbd": b"new notes",
               "data/": b"", "data/templates.tvbd": b"new templates", "data/skins/": b"",
               "data/skins/a.tvbd": b"skin"}
    outside = {}

    def place_links(s):
        # Outside the prefix, so that they can be looked at once the session is closed.
        folder = os.path.join(s.dir, "outside")
        os.makedirs(os.path.join(folder, "data"))
        with open(os.path.join(folder, "data", "templates.tvbd"), "wb") as f:
            f.write(b"someone else's")
        notes = os.path.join(folder, "notes.txt")
        with open(notes, "wb") as f:
            f.write(b"someone else's notes")
        os.chmod(notes, 0o444)
        install = linux_path(s, INSTALL)
        os.makedirs(install)
        os.symlink(os.path.join(folder, "data"), os.path.join(install, "data"))
        os.symlink(notes, os.path.join(install, "notes.tvbd"))
        outside.update(folder=folder, notes_mode=os.stat(notes).st_mode)

    files, requests, host, stages = install_road(
        "update_over_links", ["--md5", md5_upper(NEW_PACKAGE), "--delay-reply", "2", "--delay-archive", "2"],
        archive, prepare=place_links)
    expected = dict(carried)
    expected.update({PACKAGE: NEW_PACKAGE, "plresdll.epk": b"new resources", "notes.tvbd": b"new notes"})
    assert files == expected, sorted(k for k in set(files) | set(expected) if files.get(k) != expected.get(k))
    assert [r["path"] for r in requests] == ["/gengxin.php", "/archives/gengxin.zip"], requests
    folder = outside["folder"]
    assert folder_files(folder) == {"data/templates.tvbd": b"someone else's",
                                    "notes.txt": b"someone else's notes"}, folder_files(folder)
    mode = os.stat(os.path.join(folder, "notes.txt")).st_mode
    assert mode == outside["notes_mode"], "the notes' mode went from %o to %o" % (outside["notes_mode"], mode)


if __name__ == "__main__":
    harness.run_tests()

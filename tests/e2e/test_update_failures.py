"""Update replies that must not lead to an update: a service that cannot be reached, resets
the connection or answers with an error page, and replies that fail their check or name no
archive. Each road still ends in the finished window, with the carried files untouched and
no archive or staging folder left behind.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_update import NEW_PACKAGE, install_road  # noqa: E402
from update_support import PACKAGE, carried_files, md5_upper  # noqa: E402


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


if __name__ == "__main__":
    harness.run_tests()

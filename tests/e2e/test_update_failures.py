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

# mode, whether the stand-in sees the request (a refused connection reaches nobody)
ROADS = [
    ("refuse", False),
    ("reset", True),
    ("error500", True),
    ("empty", True),
    ("bad-check", True),
    ("one-field", True),
]


def road(mode, reached):
    def test():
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
    test.__name__ = "test_no_update_when_%s" % mode.replace("-", "_")
    return test


if __name__ == "__main__":
    harness.run_tests([road(mode, reached) for mode, reached in ROADS])

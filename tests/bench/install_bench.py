"""Times the install through the real setup.exe on a virtual display, and watches its memory.

Each run installs three times, each time in a fresh prefix with the setup started and idle with
its window shown, then the install button clicked and the try-now button awaited: once timed,
once timed without Wine's menu builder, once watched by the memory probe (whose walks through
the program's memory slow it down, so that a timed run goes unwatched). Printed, as the medians
of the runs:
    install_click beyond_pauses_ms=X click_to_finish_ms=Y pauses_ms=7000 runs=N
    install_click_without_menu_builder beyond_pauses_ms=X click_to_finish_ms=Y pauses_ms=7000 runs=N
    install_memory above_idle_bytes=X peak_private_bytes=Y idle_private_bytes=Z runs=N

Wine's shell starts its menu builder (winemenubuilder.exe, a process of its own) for every
shortcut saved and waits for it to start, which Windows does not do: that costs some 25 to 40
ms a shortcut, and the install saves three. The tests' prefixes have it disabled, and yet it is
started (and then fails); the second timed run takes it out of the prefix, as on Windows.

Usage: install_bench.py --build BUILD_DIR --source SOURCE_DIR [--runs N]
"""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402

# The pauses the program makes on purpose between the click and the finish: the cleaning's
# pause, the 100 steps of 20 ms, the pause before the extraction and before the shortcuts, and
# the update check's pauses.
PAUSES_MS = 7000
POLL_S = 0.005


MENU_BUILDER = "C:\\windows\\system32\\winemenubuilder.exe"


def one_install(name, watch, menu_builder=True, exe=None):
    """Installs once (with the build tree's setup.exe, or the one `exe` names); returns the
    milliseconds from the click to the finish and, when watched, the memory probe's peaks."""
    with steps.session(name) as s:
        if not menu_builder:
            os.remove(steps.linux_path(s, MENU_BUILDER))
        app = steps.start(s, exe=exe)
        steps.set_path(app, "C:\\Bench\\Tool")
        memory = s.watch_memory(seconds=120) if watch else None
        time.sleep(1.5)  # the probe's first samples: the window shown and idle
        s.pointer_to(*app.to_screen(*steps.INSTALL_BUTTON))
        time.sleep(0.2)
        # The button acts when it is let go: the clock starts as the release is sent, which
        # goes out at once (starting xdotool for it would add its start-up to the figure).
        s.xdotool("mousedown", 1)
        time.sleep(0.2)
        clicked = time.monotonic()
        s.release_button(1)
        deadline = clicked + 90
        while steps.button_face(app) != "try-now":
            if time.monotonic() > deadline or not app.running():
                raise RuntimeError("the install did not finish")
            time.sleep(POLL_S)
        finished = time.monotonic()
        peaks = memory.stop() if memory else None
        steps.expect_tool_files(s, "C:\\Bench\\Tool\\")
        return (finished - clicked) * 1000, peaks


def main():
    runs = int(harness._arg("--runs") or 3)
    spans, bare_spans, above, peak, idle = [], [], [], [], []
    for number in range(runs):
        span, _ = one_install("bench_install_%d" % number, watch=False)
        bare_span, _ = one_install("bench_install_bare_%d" % number, watch=False, menu_builder=False)
        _, peaks = one_install("bench_memory_%d" % number, watch=True)
        spans.append(span)
        bare_spans.append(bare_span)
        peak.append(peaks["peak_private"])
        idle.append(peaks["first_private"])
        above.append(peaks["peak_private"] - peaks["first_private"])
        print("  run %d: %.0f ms click to finish (%.0f ms without the menu builder), %.2f MiB above idle"
              % (number + 1, span, bare_span, above[-1] / 2**20), file=sys.stderr)
    for label, values in (("install_click", spans), ("install_click_without_menu_builder", bare_spans)):
        span = statistics.median(values)
        print("%s beyond_pauses_ms=%.0f click_to_finish_ms=%.0f pauses_ms=%d runs=%d"
              % (label, span - PAUSES_MS, span, PAUSES_MS, runs))
    print("install_memory above_idle_bytes=%d peak_private_bytes=%d idle_private_bytes=%d runs=%d"
          % (statistics.median(above), statistics.median(peak), statistics.median(idle), runs))


if __name__ == "__main__":
    main()

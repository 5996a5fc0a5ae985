"""Installs with a setup.exe that carries a large archive (tools/benchmark.sh builds one with
about 200 MB) on a virtual display, and looks at the window while the UI thread writes the archive
into the install folder and extracts it there:

- how long the window goes without answering: answer_probe.exe sends it a WM_NULL every 10 ms
  from the click until the finish; the longest time between two answers is the figure, over the
  whole install and over the archive's writing and extraction alone (when those ran is read
  from the install folder, watched every few milliseconds);
- whether it can be moved meanwhile: once the extraction has begun, the window is dragged by
  its face with the mouse, as a person moves it; it must end up where it was dragged, on the X
  screen and for Windows, and a part of its face must show there what it showed before the
  click. As on Windows, the move holds the window's thread until the button is released, so
  the extraction waits meanwhile: the window is looked at before the release, in the middle of
  the extraction, and the extraction must end after the release;
- its peak private memory above the same program idle (the memory probe, in runs of their own,
  as tests/bench/install_bench.py watches the ordinary install), which must not grow with the
  archive.

Printed, as the medians of the runs (gaps in ms; moved: the runs where the window was moved and
painted while the extraction ran, of all runs):
    large_archive_answers longest_gap_ms=X longest_gap_archive_ms=Y worst_gap_ms=Z archive_bytes=B runs=N
    large_archive_move moved=yes|no moved_runs=M runs=N
    large_archive_memory above_idle_bytes=X peak_private_bytes=Y idle_private_bytes=Z runs=N

Usage: responsive_install_bench.py --build BUILD_DIR --source SOURCE_DIR --setup SETUP_EXE
                                   --archive ZIP [--runs N]
(BUILD_DIR: a test build, for its probes and prefix; SETUP_EXE: the setup carrying ZIP.)
"""

import os
import statistics
import subprocess
import sys
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
import install_bench  # noqa: E402
import install_steps as steps  # noqa: E402

INSTALL_DIR = "C:\\Bench\\Tool"
ARCHIVE_NAME = "piugins.zip"   # the name the setup writes the carried archive under
FACE = (100, 150)              # a spot of the bare face, away from every control: it moves the window
DRAG = (160, 90)               # how far the window is dragged
PICTURE = (40, 110, 200, 60)   # a part of the face that the install does not change (x, y, w, h)
WATCH_S = 0.005


def archive_files(path):
    """The archive's files as (name, size), in its order."""
    with zipfile.ZipFile(path) as archive:
        return [(i.filename, i.file_size) for i in archive.infolist() if not i.is_dir()]


class FolderWatch(threading.Thread):
    """Notes, from the Linux side, when the install folder first holds anything (the archive's
    writing has begun), when the archive stands there under its name (written), when the
    extraction's first entry and its last one (at its full size) are there."""

    def __init__(self, folder, first_entry, last_entry):
        super().__init__(daemon=True)
        self.folder, self.first_entry, self.last_entry = folder, first_entry, last_entry
        self.times = {}
        self.done = threading.Event()

    def run(self):
        last_path = os.path.join(self.folder, *self.last_entry[0].split("/"))
        while not self.done.is_set() and "extracted" not in self.times:
            now = time.time()
            try:
                names = os.listdir(self.folder)
            except OSError:
                names = []
            if names:
                self.times.setdefault("writing", now)
            if ARCHIVE_NAME in names:
                self.times.setdefault("written", now)
            if self.first_entry in names:
                self.times.setdefault("extracting", now)
            try:
                if os.path.getsize(last_path) == self.last_entry[1]:
                    self.times["extracted"] = now
            except OSError:
                pass
            time.sleep(WATCH_S)

    def extracting(self):
        return "extracting" in self.times and "extracted" not in self.times


def press_and_drag(s, start, offset, steps_count=8):
    """Presses the left button at a screen point (where the pointer already is) and moves by
    `offset` in steps, the button still held."""
    s.xdotool("mousedown", 1)
    for step in range(1, steps_count + 1):
        s.xdotool("mousemove", "--sync", start[0] + offset[0] * step // steps_count,
                  start[1] + offset[1] * step // steps_count)


def picture(s, left, top):
    x, y, w, h = PICTURE
    return s.pixels(left + x, top + y, w, h)


def alike(a, b, tolerance=24):
    """The share of pixels that match within a tolerance per channel."""
    same = sum(1 for p in a if all(abs(c - d) <= tolerance for c, d in zip(a[p], b[p])))
    return same / len(a)


def longest_gap(exchanges, since=None, until=None):
    """The longest time between two consecutive answers whose span overlaps [since, until], and
    when it began: (seconds, time of the answer before it)."""
    longest = (0, None)
    for before, after in zip(exchanges, exchanges[1:]):
        if since is not None and after[1] < since:
            continue
        if until is not None and before[1] > until:
            continue
        if after[1] - before[1] > longest[0]:
            longest = (after[1] - before[1], before[1])
    return longest


def answered_install(name, setup, entries):
    """One install watched by the answer probe, with the window dragged during the extraction.
    Returns (longest gap, longest gap while the archive was written and extracted, moved)."""
    with steps.session(name) as s:
        app = steps.start(s, exe=setup)
        steps.set_path(app, INSTALL_DIR)
        left, top, _, _ = app.geometry()
        before = picture(s, left, top)
        folder = steps.linux_path(s, INSTALL_DIR)
        watch = FolderWatch(folder, entries[0][0], entries[-1])
        watch.start()

        stop_file = os.path.join(s.dir, "answer-probe.stop")
        probe = subprocess.Popen(
            ["wine", os.path.join(s.build, "answer_probe.exe"), harness.WINDOW_TITLE, "300",
             s.windows_path(stop_file), "10"],
            env=s.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(1.5)  # the probe's first answers: the window idle

        s.pointer_to(*app.to_screen(*steps.INSTALL_BUTTON))
        time.sleep(0.2)
        clicked = time.time()
        s.xdotool("click", 1)
        # The pointer waits on the face: once the extraction begins, only the press is left to do.
        face = (left + FACE[0], top + FACE[1])
        s.pointer_to(*face)
        deadline = clicked + 240
        while not watch.extracting() and "extracted" not in watch.times:
            if time.time() > deadline or not app.running():
                raise RuntimeError("the extraction did not begin")
            time.sleep(WATCH_S)
        # Moving a window holds its thread in the move until the button is released, so the
        # extraction waits meanwhile: the window is looked at before the release, when it is
        # sure to be in the middle of the extraction.
        pressed = time.time()
        extracting_at_press = watch.extracting()
        press_and_drag(s, face, DRAG)
        time.sleep(0.1)  # the move's last paint
        moved_to = app.geometry()[:2]
        after = picture(s, left + DRAG[0], top + DRAG[1])
        s.xdotool("mouseup", 1)
        released = time.time()
        while steps.button_face(app) != "try-now":
            if time.time() > deadline or not app.running():
                raise RuntimeError("the install did not finish")
            time.sleep(0.01)
        finished = time.time()
        windows_place = s.win32_window()
        open(stop_file, "w").close()
        out, _ = probe.communicate(timeout=60)
        watch.done.set()
        steps.expect_tool_files(s, INSTALL_DIR + "\\")

    exchanges = []
    for line in out.decode("ascii", "replace").splitlines():
        fields = dict(part.split("=") for part in line.split() if "=" in part)
        if "sent" in fields:
            exchanges.append((int(fields["sent"]) / 1000, int(fields["answered"]) / 1000))
    unanswered = [e for e in exchanges if e[1] == 0]
    exchanges = [e for e in exchanges if e[1] and clicked - 0.5 <= e[0] <= finished]
    if len(exchanges) < 2:
        raise RuntimeError("the answer probe did not reach the window: %r" % out[:200])
    archive_from = watch.times.get("writing", clicked)
    archive_until = watch.times.get("extracted", finished)
    longest, longest_at = longest_gap(exchanges)
    longest_archive, _ = longest_gap(exchanges, archive_from, archive_until)
    if unanswered:
        longest = longest_archive = float("inf")

    expected = (left + DRAG[0], top + DRAG[1])
    similarity = alike(before, after)
    during = extracting_at_press and watch.times.get("extracted", finished) > released
    moved = (during and tuple(moved_to) == expected and similarity >= 0.95
             and (windows_place.get("left"), windows_place.get("top")) == expected)
    since_click = lambda t: round((t - clicked) * 1000) if t else None  # noqa: E731
    phases = {k: since_click(v) for k, v in watch.times.items()}
    print("  run %s: longest gap %.0f ms (from %s ms after the click), %.0f ms over the archive; "
          "%d answers; phases %s ms after the click, finished at %s ms; pressed at %s ms, released at "
          "%s ms, during the extraction: %s; moved to %s (expected %s, Windows: %s,%s), %.0f%% of the "
          "picture alike"
          % (name, longest * 1000, since_click(longest_at), longest_archive * 1000, len(exchanges), phases,
             since_click(finished), since_click(pressed), since_click(released), during, moved_to, expected,
             windows_place.get("left"), windows_place.get("top"), similarity * 100),
          file=sys.stderr)
    return longest * 1000, longest_archive * 1000, moved


def main():
    runs = int(harness._arg("--runs") or 3)
    setup = os.path.abspath(harness._arg("--setup") or "")
    archive_path = os.path.abspath(harness._arg("--archive") or "")
    if not os.path.isfile(setup) or not os.path.isfile(archive_path):
        sys.exit(__doc__)
    entries = archive_files(archive_path)
    archive_bytes = os.path.getsize(archive_path)
    longest, archive, moved = [], [], []
    above, peak, idle = [], [], []
    for number in range(runs):
        figures = answered_install("bench_large_answers_%d" % number, setup, entries)
        longest.append(figures[0])
        archive.append(figures[1])
        moved.append(figures[2])
        _, peaks = install_bench.one_install("bench_large_memory_%d" % number, watch=True, exe=setup)
        peak.append(peaks["peak_private"])
        idle.append(peaks["first_private"])
        above.append(peaks["peak_private"] - peaks["first_private"])
        print("  run %d: %.2f MiB above idle" % (number + 1, above[-1] / 2**20), file=sys.stderr)
    print("large_archive_answers longest_gap_ms=%.0f longest_gap_archive_ms=%.0f worst_gap_ms=%.0f "
          "archive_bytes=%d runs=%d"
          % (statistics.median(longest), statistics.median(archive), max(longest), archive_bytes, runs))
    print("large_archive_move moved=%s moved_runs=%d runs=%d"
          % ("yes" if all(moved) else "no", sum(moved), runs))
    print("large_archive_memory above_idle_bytes=%d peak_private_bytes=%d idle_private_bytes=%d runs=%d"
          % (statistics.median(above), statistics.median(peak), statistics.median(idle), runs))


if __name__ == "__main__":
    main()

"""What the update tests share: a setup.exe that asks the loopback update service stand-in,
the stand-in itself (tools/update_service.py), one install driven through the window, and
the window's finished state and status texts read from the screen (the install tests watch
the status texts too).

The setup's update host is a build setting compiled into setup.exe. A test copies setup.exe
into its prefix and writes its stand-in's address over the host text there: "127.0.0.1:"
and the port with leading zeros, exactly as long as the configured host, so nothing else in
the program moves. The setup parses the port as a decimal number, so the zeros do no harm.
"""

import hashlib
import itertools
import json
import os
import re
import subprocess
import sys
import threading
import time
import zipfile

import harness
import install_steps
from install_steps import INSTALL_BUTTON, log_lines, press, set_path

SERVICE = os.path.join(harness.source_dir(), "tools", "update_service.py")

# The status label 标签EX_安装进度, window-relative: left, top, width, height.
STATUS_LABEL = (13, 318, 466, 13)

# The status texts the install shows, by the name the tests use.
STATUS_TEXTS = {
    "creating": "安装进度：正在创建安装目录...",
    "cleaning": "安装进度：正在清空旧版文件...",
    "release": "安装进度：正在释放程序文件...",
    "shortcuts": "安装进度：正在创建软件快捷方式...",
    "checking": "正在检测是否有新版！.......",
    "downloading": "安装进度：从云端下载官方文件....",
    "storing": "安装进度：从云端下载官方文件存储到本地....",
}

PACKAGE = "plnrapp.epk"
REQUEST_AGENT = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"
DOWNLOAD_AGENT = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"


def md5_upper(data):
    return hashlib.md5(data).hexdigest().upper()


# ---- The build

def build_setting(build, name):
    """A build setting's text as the generated header holds it."""
    with open(os.path.join(build, "generated", "build_settings.h"), encoding="utf-8") as f:
        m = re.search(r'#define %s "?([^"\n]*)"?' % name, f.read())
    return m.group(1) if m else None


def carried_archive_path(build):
    """The archive the build carries: CARRIED_ARCHIVE from the cache, else the sample."""
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        m = re.search(r"^CARRIED_ARCHIVE:FILEPATH=(.*)$", f.read(), re.M)
    if m and m.group(1).strip():
        return m.group(1).strip()
    return os.path.join(build, "sample-archive", "sample-archive.zip")


def carried_files(build):
    """{name: bytes} of the carried archive's entries."""
    with zipfile.ZipFile(carried_archive_path(build)) as z:
        return {info.filename: z.read(info) for info in z.infolist()}


def loopback_host(port, length):
    text = "127.0.0.1:" + str(port).zfill(length - len("127.0.0.1:"))
    if len(text) != length:
        raise RuntimeError("the configured update host is too short to hold 127.0.0.1:%d" % port)
    return text


def setup_asking(session, port, folder="SetupFiles"):
    """A copy of the build's setup.exe at C:\\<folder>\\setup.exe whose update host is
    127.0.0.1:<port>; returns (Linux path, host text as the setup will use it)."""
    configured = build_setting(session.build, "UPDATE_HOST").encode("ascii")
    with open(os.path.join(session.build, "setup.exe"), "rb") as f:
        data = f.read()
    count = data.count(configured)
    if count != 1:
        raise RuntimeError("the update host %r occurs %d times in setup.exe" % (configured, count))
    host = loopback_host(port, len(configured))
    target_dir = os.path.join(session.drive_c, folder)
    os.makedirs(target_dir, exist_ok=True)
    target = os.path.join(target_dir, "setup.exe")
    with open(target, "wb") as f:
        f.write(data.replace(configured, host.encode("ascii")))
    return target, host


# ---- The stand-in

class UpdateService:
    """tools/update_service.py in its own process; `port`, `requests()`, `close()`."""

    def __init__(self, workdir, *args):
        self.log = os.path.join(workdir, "update-requests.jsonl")
        if os.path.exists(self.log):
            os.remove(self.log)
        self.proc = subprocess.Popen(
            [sys.executable, SERVICE, "--log", self.log, "--idle-timeout", "90", "--max-requests", "10"]
            + [str(a) for a in args],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.isdigit():
            self.close()
            raise RuntimeError("the update service did not start")
        self.port = int(line)

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def wait_requests(self, count, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if len(self.requests()) >= count:
                return self.requests()
            time.sleep(0.1)
        raise TimeoutError("the service saw %d requests, not %d" % (len(self.requests()), count))

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def header(request, name):
    for k, v in request["headers"]:
        if k.lower() == name.lower():
            return v
    return None


def make_archive(path, entries):
    """A deflated ZIP of {name: bytes}; a name ending in "/" is a folder entry."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries.items():
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, data)
    return path


# ---- The screen

def grab(session, app, box):
    """(width, height, rgb bytes) of a window-relative box, from the screen."""
    x, y, w, h = box
    sx, sy = app.to_screen(x, y)
    return session.display.screens.for_this_thread().grab(sx, sy, w, h)


# The width the label's font gives a wide (Chinese or full-width) character: each one fills a
# cell of its own, the first one starting at the label's left edge.
CELL = 12


class Ink:
    """The status label's light text as one sample shows it: the set of its lit (x, y)
    pixels, label-relative. Two samples of the same text give equal Ink, so it tells apart
    texts of the same extent; `digest` is a short name of it for messages."""

    def __init__(self, pixels):
        self.pixels = frozenset(pixels)
        columns = [x for x, _ in self.pixels]
        self.extent = max(columns) - min(columns) if columns else None
        self.digest = hashlib.sha1(repr(sorted(self.pixels)).encode()).hexdigest()[:8]

    def __eq__(self, other):
        return isinstance(other, Ink) and self.pixels == other.pixels

    def __hash__(self):
        return hash(self.pixels)

    def __repr__(self):
        return "Ink(%s, extent %s)" % (self.digest, self.extent)

    def cell(self, index):
        """The lit pixels of the index-th wide character's cell, cell-relative."""
        left = CELL * index
        return frozenset((x - left, y) for x, y in self.pixels if left <= x < left + CELL)


def status_ink(session, app):
    """The status label's light text as Ink (no pixels when the label shows nothing)."""
    w, h, data = grab(session, app, STATUS_LABEL)
    return Ink((x, y) for y in range(h) for x in range(w)
               if sum(data[(y * w + x) * 3:(y * w + x) * 3 + 3]) > 3 * 150)


def status_extent(session, app):
    """Pixels from the first to the last column of the status label's light text, or None
    when the label shows nothing."""
    return status_ink(session, app).extent


def text_extent(text):
    """The extent the label's 12-pixel font gives a status text: 12 pixels a Chinese
    character, 4 a dot, the last dot's ink 2."""
    wide = sum(1 for c in text if ord(c) > 0x7F)
    dots = text.count(".")
    return CELL * wide + (4 * (dots - 1) + 2 if dots else 0)


def status_name(extent):
    """The status text a measured extent belongs to, or None for an empty label; "?" when
    it matches none of them (a repaint caught half-way). Texts of one extent share a name,
    their names joined by "|" (extent_name)."""
    if extent is None:
        return None
    names = [name for name, text in STATUS_TEXTS.items() if abs(text_extent(text) - extent) <= 4]
    return "|".join(names) if names else "?"


def extent_name(name):
    """The name status_name gives the named text's extent."""
    return status_name(text_extent(STATUS_TEXTS[name]))


def misreadings(inks, names):
    """What keeps the inks, in order, from reading as the named status texts; empty when
    they do. The font draws each wide character in a cell of its own, so a character must
    show the same ink wherever it stands, in any of the texts, and different characters
    different ink: the texts' shared characters pin down which ink is which text."""
    problems = []
    if len(inks) != len(names):
        problems.append("%d texts for %d names" % (len(inks), len(names)))
    glyph_of, char_of = {}, {}
    for ink, name in zip(inks, names):
        for index, char in enumerate(itertools.takewhile(lambda c: ord(c) > 0x7F, STATUS_TEXTS[name])):
            where = "%s (%r of %s)" % (char, ink, name)
            glyph = ink.cell(index)
            if not glyph:
                problems.append("no ink where %s stands" % where)
            elif glyph_of.setdefault(char, glyph) != glyph:
                problems.append("%s is drawn unlike the same character elsewhere" % where)
            elif char_of.setdefault(glyph, char) != char:
                problems.append("%s is drawn like %s" % (where, char_of[glyph]))
    return problems


class StatusWatch:
    """Samples the status label on a thread of its own until stopped. `texts()` gives the
    distinct texts shown, in order, as (name by extent, Ink); `stages()` their names.

    `boxes` ({name: window-relative (left, top, width, height)}) are grabbed with each sample
    too, right after the label, so that what they show is timed on the label's clock:
    `grabs[i]` holds (seconds when the grabs of `samples[i]` were done, {name: rgb bytes, row
    by row}). A sample's own time is read before its grabs and the grabs' end after them: what
    a sample shows was drawn by its grabs' end, and what it does not show was not yet drawn at
    its own time."""

    def __init__(self, session, app, boxes=None):
        self.samples = []   # (seconds since the start, name by extent, Ink)
        self.grabs = []
        self.error = None
        self._boxes = dict(boxes or {})
        self._start = time.time()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(session, app), daemon=True)
        self._thread.start()

    def _run(self, session, app):
        while not self._stop.is_set():
            at = self.clock()
            try:
                ink = status_ink(session, app)
                grabbed = {name: grab(session, app, box)[2] for name, box in self._boxes.items()}
                done = self.clock()
            except Exception as e:  # the window went away: nothing left to watch
                self.error = e
                return
            if self.samples and self.samples[-1][2] == ink:
                ink = self.samples[-1][2]  # one object for a text however long it stays
            self.grabs.append((done, grabbed))
            self.samples.append((at, status_name(ink.extent), ink))
            time.sleep(0.05)

    def clock(self):
        """Seconds since the watch started, the samples' clock."""
        return time.time() - self._start

    def stop(self):
        self._stop.set()
        self._thread.join(30)

    def interval(self):
        """The mean seconds from one sample to the next."""
        if len(self.samples) < 2:
            return None
        return (self.samples[-1][0] - self.samples[0][0]) / (len(self.samples) - 1)

    def wait_empty(self, timeout=30):
        """Waits until the label has shown nothing in two samples in a row."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            last = self.samples[-2:]
            if len(last) == 2 and all(name is None for _, name, _ in last):
                return
            if self.error is not None or not self._thread.is_alive():
                break
            time.sleep(0.1)
        raise TimeoutError("the status label is not empty: %r (%r)"
                           % (self.samples[-1:], self.error))

    def ends_empty(self):
        return bool(self.samples) and self.samples[-1][1] is None

    def texts(self):
        """The texts shown, in order, each as (name by extent, Ink), without the empty label
        and half-drawn samples: a text counts once two samples in a row show the same ink
        and its extent is one of the status texts'."""
        if self.error is not None and not self.samples:
            raise RuntimeError("the status label could not be read: %r" % self.error)
        shown = []
        for (_, name, ink), (_, _, following) in zip(self.samples, self.samples[1:]):
            if name not in (None, "?") and ink == following and (not shown or shown[-1][1] != ink):
                shown.append((name, ink))
        return shown

    def stages(self):
        return [name for name, _ in self.texts()]


def is_subsequence(wanted, seen):
    it = iter(seen)
    return all(any(x == w for x in it) for w in wanted)


# ---- One install through the window

def start_install(session, setup_exe, folder):
    """Starts the setup, types `folder` (Windows text) into the path box and presses install."""
    app = session.start_setup(setup_exe, cwd=os.path.dirname(setup_exe))
    app.wait_window(timeout=60)
    time.sleep(0.8)  # the first paint, and the start-up's writes into the path box
    set_path(app, folder)
    press(app, INSTALL_BUTTON)
    return app


# The update's leftovers, which the finish deletes before it shows the try-now button.
UPDATE_LEFTOVERS = ("gengxin.zip", "gengxin.staging")


def wait_finished(session, app, install_dir, timeout=90):
    """Waits for the update thread's finish as the user sees it: the try-now button in the
    install button's place, the carried archive gone and the status label empty (with an update
    it is empty before the finish already). The finish has deleted the update's leftovers by
    then; whether they went is the caller's check (assert_leftovers_gone)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if not app.running():
            raise RuntimeError("the setup ended (code %s) before its finish" % app.exit_code())
        if (os.path.exists(os.path.join(install_dir, PACKAGE))
                and not os.path.exists(os.path.join(install_dir, "piugins.zip"))
                and install_steps.button_face(app) == "try-now" and status_extent(session, app) is None):
            return
        time.sleep(0.3)
    raise TimeoutError("no finished window within %ss" % timeout)


def launcher_starts(session):
    """The sample launcher's lines: one per start, "started cwd=<folder>\texe=<file>"."""
    return [line for line in log_lines(session, "tovaro-sample-launcher.log") if line.strip()]


def press_try_now(session, app, setup_dir_windows, timeout=30):
    """Clicks try-now; checks that the setup ends with code 0 and that the launcher started
    once, with the setup program's folder as its current folder."""
    press(app, INSTALL_BUTTON)
    code = app.wait_exit(timeout)
    assert code == 0, "exit code %s" % code
    # The launcher comes up through the shell after the setup has gone; give it time.
    deadline = time.time() + 45
    while time.time() < deadline and not launcher_starts(session):
        time.sleep(0.2)
    starts = launcher_starts(session)
    assert len(starts) == 1, starts
    cwd = starts[0].split("\t")[0][len("started cwd="):]
    assert cwd.rstrip("\\").lower() == setup_dir_windows.rstrip("\\").lower(), starts[0]


def folder_files(folder):
    """{relative path with "/": bytes} of every file below a folder."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder).replace(os.sep, "/")] = f.read()
    return files


def assert_leftovers_gone(install_dir):
    for name in ("piugins.zip",) + UPDATE_LEFTOVERS:
        assert not os.path.exists(os.path.join(install_dir, name)), name + " is still there"

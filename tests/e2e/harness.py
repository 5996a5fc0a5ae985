"""Drives the real setup.exe under Wine, the way a person at the screen would.

Each test gets a Session: its own Wine prefix (a copy of a pristine prepared prefix kept at
<build>/e2e/prefix-template, sharing Wine's own libraries with it as hard links; a copy takes
well under a second, a new wineboot ten to thirty) and its own virtual display (Xvfb,
1280x1024, no window manager), so tests can run side by side without clicking into each
other's windows. One Wine server, with Wine's services and its desktop process, runs for the
whole session, as Windows does for a logged-on user.

    import harness

    with harness.Session("install_default") as s:     # name: a folder under <build>/e2e/
        app = s.start_setup()                          # <build>/setup.exe in the prefix
        app.wait_window()                              # the setup window, by its title
        app.click(562, 368)                            # window-relative pixels
        app.type_text("C:\\Tools")                     # into the focused control
        s.screenshot("after.png")                      # saved under s.dir
        code = app.wait_exit(60)                       # 0, or -1 for a fatal error
        s.reg_query(r"HKCU\\Software\\...", "lujing")  # a value's data as text, or None

A script's cases are its top-level `def test_...` functions, each named there once: CMake
makes one ctest test of each from those lines, and the script's own run (`harness.run_tests()`
at its end) finds the same functions, so `SETUP_E2E_CASE=test_x python3 test_y.py` runs what
ctest's `e2e_y.x` runs.

What a case leaves in its folder, s.dir: Wine's output of every program it started
(wine-N-NAME.log, Wine's errors included), and when it fails, a screenshot (failure.png) and
failure.txt with each program's exit code; the failure's message names them.

Paths: `s.drive_c` is the prefix's C: drive on the Linux side; `s.windows_path(p)` gives the
Windows name of a Linux path inside the prefix.

The build and source trees come from the environment (SETUP_BINARY_DIR, SETUP_SOURCE_DIR, as
ctest passes them) or from the command line (`--build DIR --source DIR`), else build/win64
below the source tree that holds this file. SETUP_E2E_KEEP=1 keeps the prefix after the test.

Only the Python standard library is used; the tools are Wine, Xvfb, xdotool, xwininfo and
ImageMagick's /usr/bin/import.
"""

import fcntl
import inspect
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import screen

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import pe_image  # noqa: E402

WINDOW_TITLE = "TovaroOrnavo安装"
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024
IMPORT = "/usr/bin/import"  # ImageMagick; pyenv or other shims must not shadow it

_HERE = os.path.dirname(os.path.abspath(__file__))


def _arg(name):
    argv = sys.argv
    if name in argv:
        i = argv.index(name)
        if i + 1 < len(argv):
            return argv[i + 1]
    return None


def source_dir():
    """The source tree: --source, SETUP_SOURCE_DIR, or the tree this file lives in."""
    return os.path.abspath(_arg("--source") or os.environ.get("SETUP_SOURCE_DIR")
                           or os.path.join(_HERE, "..", ".."))


def build_dir():
    """The 64-bit build tree: --build, SETUP_BINARY_DIR, or <source>/build/win64."""
    return os.path.abspath(_arg("--build") or os.environ.get("SETUP_BINARY_DIR")
                           or os.path.join(source_dir(), "build", "win64"))


def wine_env(prefix):
    """The environment tools/wine-env.sh gives every Wine run, for this prefix."""
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": prefix,
        "LC_ALL": "zh_CN.UTF-8",
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree=d;mshtml=d",
        "WINEARCH": "win64",
    })
    return env


def ready_prefix(build=None):
    """A pristine prepared prefix of the build tree, made once by tools/make-wineprefix.sh (which
    makes it beside its place and renames it in whole, under an exclusive lock on PREFIX.lock)
    and never run in: each session copies it, holding that lock shared. (The unit tests' own
    prefix, <build>/wineprefix, gathers their files and may be busy, so it is not copied.)"""
    build = build or build_dir()
    prefix = os.path.join(build, "e2e", "prefix-template")
    # The script returns at once when the prefix is there and was made with this Wine.
    script = os.path.join(source_dir(), "tools", "make-wineprefix.sh")
    made = subprocess.run(["bash", script, prefix], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=600)
    if made.returncode != 0:
        raise RuntimeError("make-wineprefix.sh %s failed (%d): %s" % (
            prefix, made.returncode, made.stdout.decode("utf-8", "replace")[-2000:]))
    return prefix


def copy_ready_prefix(target, build=None):
    """Copies the build tree's prepared prefix to `target` while no one can replace it, and
    checks that no folder of the copy leads outside it."""
    template = ready_prefix(build)
    with open(template + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_SH)
        if not os.path.exists(os.path.join(template, ".setup-ready")):
            raise RuntimeError("the prepared prefix %s is not whole" % template)
        copy_prefix(template, target)
    leads_out = links_leading_out(os.path.join(target, "drive_c"), target)
    if leads_out:
        raise RuntimeError("links in the copied prefix lead out of it: %s" % leads_out)


# Wine's own programs and libraries: the bulk of a prefix (about 1.3 GB in 1,800 files), read and
# never written in place by Wine or the tests (a file there is only ever deleted or replaced by a
# new one under its name), so each case's copy shares them with the prepared prefix as hard links
# instead of writing 1.3 GB for every case. Everything else (the registry, win.ini, the user's
# folders...) is copied.
_SHARED_KINDS = (".dll", ".exe", ".drv", ".sys", ".ocx", ".acm", ".cpl", ".tlb", ".ax", ".nls",
                 ".ttf", ".mui", ".ds", ".vxd", ".msstyles", ".com")


def copy_prefix(template, target):
    windows = os.path.join(template, "drive_c", "windows") + os.sep
    for top, dirs, files in os.walk(template):
        place = os.path.normpath(os.path.join(target, os.path.relpath(top, template)))
        os.mkdir(place)
        shutil.copystat(top, place)
        for name in dirs + files:
            path = os.path.join(top, name)
            to = os.path.join(place, name)
            if os.path.islink(path):
                os.symlink(os.readlink(path), to)
                if name in dirs:
                    dirs.remove(name)  # never walk through a link
            elif name in files:
                if path.startswith(windows) and name.lower().endswith(_SHARED_KINDS):
                    os.link(path, to)
                else:
                    shutil.copy2(path, to)


def links_leading_out(folder, root):
    """Every link below `folder` whose target lies outside `root`, as "link -> target"."""
    root = os.path.realpath(root)
    found = []
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(top, name)
            if os.path.islink(path):
                target = os.path.realpath(path)
                if target != root and not target.startswith(root + os.sep):
                    found.append("%s -> %s" % (path, os.readlink(path)))
    return found


def _mounts_below(folder):
    folder = os.path.realpath(folder)
    found = []
    with open("/proc/self/mounts") as f:
        for line in f:
            place = line.split()[1].replace("\\040", " ")
            if place.startswith(folder + os.sep):
                found.append(place)
    return found


def unmount(place):
    command = ["umount", "-l", place]
    if os.geteuid() != 0:
        command = ["sudo", "-n"] + command
    subprocess.run(command, timeout=30, capture_output=True)


def unmount_below(folder):
    """Unmounts whatever is mounted below `folder`, deepest first."""
    for place in sorted(_mounts_below(folder), key=len, reverse=True):
        unmount(place)


class Display:
    """A private Xvfb display, 1280x1024x24; `name` is ":N". What Xvfb says goes to `log`.

    -noreset: by default an X server resets when its last client leaves and drops whoever
    connects meanwhile. The harness's own short-lived clients (xdotool, xwininfo) leave all the
    time, and Wine's desktop process, connecting at that moment, then had no display: the
    program started without a graphics driver and ended with -1 before its window.
    """

    def __init__(self, log=os.devnull):
        read_fd, write_fd = os.pipe()
        with open(log, "ab") as out:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-screen", "0",
                 "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp"],
                pass_fds=(write_fd,), stdout=out, stderr=subprocess.STDOUT)
        os.close(write_fd)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.screens = screen.Connections(self.name)

    def close(self):
        self.screens.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)


class Session:
    """One test's world: a fresh prefix, a private display, and the tools to look at both.

    Use it as a context manager; leaving it ends every Wine process of the prefix
    (wineserver -k), stops the display and removes the prefix (unless SETUP_E2E_KEEP=1).
    """

    def __init__(self, name, build=None):
        self.build = os.path.abspath(build or build_dir())
        self.dir = os.path.join(self.build, "e2e", name)
        self.prefix = os.path.join(self.dir, "prefix")
        if os.path.isdir(self.prefix):
            # A case that was killed left its prefix and maybe its Wine server. Wine finds a
            # prefix's server by the folder's inode number, which a new folder may get again.
            subprocess.run(["wineserver", "-k"], env=wine_env(self.prefix),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        unmount_below(self.dir)  # small drives of a case that was killed
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self._small_drives = []
        copy_ready_prefix(self.prefix, self.build)
        self.display = Display(os.path.join(self.dir, "xvfb.log"))
        self.env = wine_env(self.prefix)
        self.env["DISPLAY"] = self.display.name
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self._apps = []
        # One Wine server and one set of Wine's own processes (services, devices) for the whole
        # session, as on a Windows machine, booted here with no output of the test's attached.
        # Debian's wineserver ends as soon as its last program does, so each program would
        # otherwise boot them anew, seconds each on a busy machine, and could start while the
        # former ones are still going down.
        subprocess.run(["wineserver", "-p"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        self._desktop = None
        try:
            self._desktop = self._hold_desktop()
        except BaseException:
            self.close()
            raise

    def _hold_desktop(self):
        """Starts Wine's desktop process and keeps it for the session, as Windows has it before
        any program runs: the probe makes the session's first window and stays. Otherwise each
        program's first window starts the desktop anew, and a 32-bit program under emulation saw
        that start fail now and then (Wine: "failed to map the shared user data", "failed to
        start explorer") and ended at once for want of a display driver. A failed start here is
        made again; the third fails the case with all that Wine said."""
        probe = os.path.join(self.build, "window_probe.exe")
        log = os.path.join(self.dir, "wine-desktop.log")
        for _ in range(3):
            with open(log, "wb") as out:
                proc = subprocess.Popen(["wine", probe, "--desktop"], env=self.env, cwd=self.dir,
                                        stdout=out, stderr=subprocess.STDOUT)
            deadline = time.time() + 120
            while time.time() < deadline:
                with open(log, "rb") as f:
                    said = f.read()
                if b"desktop=1" in said:
                    return proc
                if proc.poll() is not None:
                    break
                time.sleep(0.2)
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        raise RuntimeError("Wine's desktop process did not start: %s" %
                           said.decode("utf-8", "replace")[-2000:])

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc is not None:
            self.keep_failure(exc)
        self.close()
        return False

    def keep_failure(self, exc):
        """What a failed case leaves for whoever reads it: a screenshot of the whole screen, and
        per started program its exit code and Wine's output (kept in the case's folder whatever
        the outcome), named in a note on the failure and in s.dir/failure.txt."""
        lines = ["display %s (Xvfb's output: %s)" % (self.display.name,
                                                     os.path.join(self.dir, "xvfb.log"))]
        try:
            lines.append("screenshot: " + self.screenshot("failure.png"))
        except Exception as e:  # the display itself may be what failed
            lines.append("no screenshot: %s" % e)
        for app in self._apps:
            code = app.exit_code()
            lines.append("%s: %s; Wine's output: %s" % (
                app.program, "still running" if code is None else "exit code %s" % code, app.log))
        with open(os.path.join(self.dir, "failure.txt"), "w") as f:
            f.write("%s: %s\n" % (type(exc).__name__, exc))
            f.write("\n".join(lines) + "\n")
        if hasattr(exc, "add_note"):
            for line in lines:
                exc.add_note(line)

    def close(self):
        for app in self._apps:
            app.kill()
        if self._desktop:
            self._desktop.kill()
            self._desktop.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        self.display.close()
        for place in self._small_drives:
            unmount(place)
        if os.environ.get("SETUP_E2E_KEEP") != "1":
            shutil.rmtree(self.prefix, ignore_errors=True)

    # ---- Wine
    def windows_path(self, linux_path):
        """The Windows name of a Linux path: C:\\... inside drive_c, Z:\\... elsewhere."""
        p = os.path.abspath(linux_path)
        if p == self.drive_c or p.startswith(self.drive_c + os.sep):
            return "C:\\" + os.path.relpath(p, self.drive_c).replace("/", "\\").lstrip(".")
        return "Z:" + p.replace("/", "\\")

    def small_drive(self, letter="s", mib=64):
        """A drive of its own for the prefix, `mib` MiB large (a tmpfs mounted in the case's
        folder), named `letter`: in the prefix, so that its free space is what Windows reports
        for it. Returns its Linux path; "<letter>:\\" is its Windows name. Unmounted when the
        session ends."""
        place = os.path.join(self.dir, "drive-" + letter.lower())
        os.makedirs(place)
        mount = ["mount", "-t", "tmpfs", "-o", "size=%dm,mode=0755" % mib, "tmpfs", place]
        if os.geteuid() != 0:
            mount = ["sudo", "-n"] + mount
        subprocess.run(mount, check=True, timeout=30, capture_output=True)
        self._small_drives.append(place)
        os.symlink(place, os.path.join(self.prefix, "dosdevices", letter.lower() + ":"))
        return place

    def wine(self, *args, timeout=60):
        """Runs `wine args...` in the prefix and waits; returns CompletedProcess (bytes).
        The output goes through files, not pipes: a Wine process that the program starts and
        that outlives it (the desktop, a service) would hold a pipe open for the session."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run(["wine"] + list(args), env=self.env, stdout=out, stderr=err,
                                  timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(done.args, done.returncode, out.read(), err.read())

    def wine_answering(self, answered, *args, timeout=60):
        """s.wine(args) for a program that always answers, run until `answered(result)` holds:
        a loaded machine saw Wine, once in many runs, start such a program and return no output
        at all. A third run without an answer fails with all that Wine said."""
        for _ in range(3):
            r = self.wine(*args, timeout=timeout)
            if answered(r):
                return r
        raise RuntimeError("wine %s gave no answer (exit %s): %r %s" % (
            " ".join(args), r.returncode, r.stdout[-2000:], r.stderr.decode("utf-8", "replace")[-2000:]))

    def start(self, exe, *args, cwd=None):
        """Starts a Windows program (a Linux path) under Wine in `cwd` (default: s.dir); returns
        an App. What Wine and the program write (Wine's errors included) goes to
        s.dir/wine-N-NAME.log. The program is started by exit_code_probe.exe, which writes its
        Windows exit code to s.dir/exit-N-NAME.txt the moment it ends: Wine's server ends a
        process that is slow to go away after it ended itself with SIGKILL, and Linux then
        reports -9 whatever the program's code."""
        number = len(self._apps) + 1
        name = os.path.basename(exe)
        log = os.path.join(self.dir, "wine-%d-%s.log" % (number, name))
        code_file = os.path.join(self.dir, "exit-%d-%s.txt" % (number, name))
        env = dict(self.env, WINEDEBUG="-all,err+all")
        probe = os.path.join(self.build, "exit_code_probe.exe")
        with open(log, "wb") as out:
            proc = subprocess.Popen(
                ["wine", probe, self.windows_path(code_file), self.windows_path(cwd or self.dir),
                 self.windows_path(exe)] + list(args),
                env=env, cwd=self.dir, stdout=out, stderr=subprocess.STDOUT)
        app = App(self, proc, name, log, code_file)
        self._apps.append(app)
        return app

    def start_setup(self, exe=None, cwd=None):
        """Starts setup.exe (default: the build tree's) with no command line."""
        return self.start(exe or os.path.join(self.build, "setup.exe"), cwd=cwd)

    def reg(self, *args, timeout=60):
        """Runs Wine's `reg` with these arguments. It always says something, that it did the
        work or why not (exit code 0 or 1); a run that says nothing at all is Wine failing to
        run it, asked again, and the third such run fails the case."""
        return self.wine_answering(lambda r: r.returncode in (0, 1) and r.stdout.strip(),
                                   "reg", *args, timeout=timeout)

    def unmanaged_windows(self):
        """Makes Wine show the prefix's windows as windows no window manager looks after. There
        is no window manager on these displays, and Wine otherwise waits two seconds for one to
        withdraw each window it hides: tests that time a close would measure that wait."""
        r = self.reg("add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f")
        assert r.returncode == 0, r.stdout

    def reg_query(self, key, value=None):
        """The data of one registry value as text (None when the key or value is missing).
        `value=None` asks for the key's default value. `wine reg query` prints GBK."""
        values = self.reg_values(key)
        if values is None:
            return None
        return values.get("" if value is None else value, (None,))[0]

    def reg_values(self, key):
        """Every value of a key as {name: (data, type)}, or None when the key is missing.
        The default value has the name ""."""
        r = self.reg("query", key)
        if r.returncode != 0:  # reg said that the key is not there
            return None
        values = {}
        for line in r.stdout.decode("gbk", "replace").splitlines():
            m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line)
            if m:
                name = "" if m.group(1) == "(Default)" else m.group(1)
                values[name] = (m.group(3), m.group(2))
        return values

    # ---- The display
    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                           capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
        return r.stdout

    def find_windows(self, title, visible=False):
        """X window ids (ints) whose title matches the regular expression `title`; with
        visible=True only those shown on the screen (mapped)."""
        args = ["search"] + (["--onlyvisible"] if visible else []) + ["--name", title]
        out = self.xdotool(*args, check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, title=WINDOW_TITLE, timeout=30):
        """Waits until a window with this title (a regular expression) is shown; returns its id."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.find_windows(title, visible=True)
            if found:
                return found[0]
            time.sleep(0.2)
        raise TimeoutError("no window titled %r within %ss" % (title, timeout))

    def geometry(self, window):
        """(left, top, width, height) of an X window, in screen pixels."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    def map_state(self, window):
        """xwininfo's map state: "IsViewable", "IsUnMapped" or "IsUnviewable"."""
        r = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                           text=True, timeout=30)
        m = re.search(r"Map State:\s*(\w+)", r.stdout)
        return m.group(1) if m else "gone"

    def win32_window(self, title=WINDOW_TITLE):
        """What Windows itself knows of a top-level window found by its exact title, from the
        build's window_probe.exe run in the prefix: {"found", "iconic", "visible", "enabled",
        "left", "top", "right", "bottom"} as ints, and "edit", the text of its first EDIT
        control ({"found": 0} when there is none). Without a window manager a minimised window
        stays on the X screen, so this is how to see it."""
        probe = os.path.join(self.build, "window_probe.exe")
        # The probe answers 0 (found) or 1 (not found) with a line that says so.
        r = self.wine_answering(lambda r: r.returncode in (0, 1) and b"found=" in r.stdout, probe, title)
        out = r.stdout.decode("ascii", "replace")
        state = {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)\b(?!\w)", out)
                 if k != "edit"}
        edit = re.search(r"edit=([0-9a-f]*)", out)
        if edit:
            state["edit"] = bytes.fromhex(edit.group(1)).decode("utf-8", "replace")
        return state

    def watch_memory(self, program="setup.exe", seconds=300):
        """Starts the build's memory_probe.exe on the named program (it waits for it to start);
        returns a MemoryWatch whose stop() gives the peaks as ints: {"found", "samples",
        "peak_address_space", "peak_private", "first_private"} (bytes, Windows' own account)."""
        return MemoryWatch(self, program, seconds)

    def is_32bit(self):
        """True when the build tree's setup.exe is a 32-bit (x86) program."""
        return pe_machine(os.path.join(self.build, "setup.exe")) == 0x14C

    def pointer_to(self, x, y):
        """Moves the pointer to a screen point. xdotool's --sync waits for the pointer to arrive,
        which never happens when it is already there, so that case is skipped."""
        out = self.xdotool("getmouselocation", "--shell")
        at = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if (at.get("X"), at.get("Y")) != (str(x), str(y)):
            self.xdotool("mousemove", "--sync", x, y)

    def release_button(self, button=1):
        """Lets go of a mouse button pressed before (xdotool mousedown) at once: the release
        reaches the X server without a program started for it."""
        self.display.screens.for_this_thread().release_button(button)

    def click_screen(self, x, y, button=1):
        self.pointer_to(x, y)
        time.sleep(0.05)
        self.xdotool("click", button)

    def screenshot(self, name, window=None):
        """Saves a PNG of the whole screen (or of one X window) as s.dir/name; returns the path."""
        path = name if os.path.isabs(name) else os.path.join(self.dir, name)
        subprocess.run([IMPORT, "-display", self.display.name, "-window",
                        str(window) if window else "root", path],
                       env=self.env, check=True, timeout=60, capture_output=True)
        return path

    def pixel(self, x, y):
        """The (r, g, b) of one screen pixel."""
        _, _, rgb = self.display.screens.for_this_thread().grab(x, y, 1, 1)
        return tuple(rgb)

    def pixels(self, left, top, width, height):
        """The (r, g, b) of every pixel of a screen rectangle, read from one capture, as
        {(dx, dy): (r, g, b)} with dx, dy counted from the rectangle's top left."""
        _, _, rgb = self.display.screens.for_this_thread().grab(left, top, width, height)
        found = {}
        for dy in range(height):
            for dx in range(width):
                at = (dy * width + dx) * 3
                found[(dx, dy)] = tuple(rgb[at:at + 3])
        return found


def pe_machine(path):
    """The machine field of a PE file's header (0x14C x86, 0x8664 x86-64)."""
    return pe_image.read(path).machine


class MemoryWatch:
    """memory_probe.exe sampling a program from outside while a test drives it."""

    def __init__(self, session, program, seconds):
        self.stop_file = os.path.join(session.dir, "memory-probe.stop")
        if os.path.exists(self.stop_file):
            os.remove(self.stop_file)
        self.out = os.path.join(session.dir, "memory-probe.out")
        probe = os.path.join(session.build, "memory_probe.exe")
        with open(self.out, "wb") as out:
            self.proc = subprocess.Popen(
                ["wine", probe, program, str(seconds), session.windows_path(self.stop_file)],
                env=session.env, stdout=out, stderr=subprocess.DEVNULL)

    def stop(self, timeout=60):
        with open(self.stop_file, "w"):
            pass
        self.proc.wait(timeout)
        with open(self.out, "rb") as f:
            out = f.read()
        return {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", out.decode("ascii", "replace"))}


class App:
    """A started Windows program: its window, clicks in window coordinates, its exit code."""

    def __init__(self, session, proc, program, log, code_file):
        self.session = session
        self.proc = proc
        self.program = program
        self.log = log
        self.code_file = code_file
        self.window = None

    def log_tail(self, lines=15):
        """The last lines of Wine's output of the program."""
        try:
            with open(self.log, "rb") as f:
                text = f.read()[-8192:].decode("utf-8", "replace")
        except OSError:
            return ""
        return "\n".join(text.splitlines()[-lines:])

    def wait_window(self, title=WINDOW_TITLE, timeout=30):
        """Waits until the program's window (by title) is shown and remembers it for the
        calls below; returns its X id."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.running():
                raise RuntimeError("the program ended (code %s) before showing %r; Wine's "
                                   "output:\n%s" % (self.exit_code(), title, self.log_tail()))
            found = self.session.find_windows(title, visible=True)
            if found:
                self.window = found[0]
                return self.window
            time.sleep(0.2)
        raise TimeoutError("no window titled %r within %ss" % (title, timeout))

    def geometry(self):
        """(left, top, width, height) of the window on the screen."""
        return self.session.geometry(self.window)

    def to_screen(self, x, y):
        left, top = self.session.display.screens.for_this_thread().origin(self.window)
        return left + x, top + y

    def move(self, x, y):
        self.session.pointer_to(*self.to_screen(x, y))

    def click(self, x, y, button=1):
        """Moves the pointer to (x, y) of the window and clicks there."""
        self.move(x, y)
        time.sleep(0.1)  # lets the control see the pointer arrive (hover) first
        self.session.xdotool("click", button)
        time.sleep(0.1)

    def mouse_down(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.1)
        self.session.xdotool("mousedown", button)

    def mouse_up(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.1)
        self.session.xdotool("mouseup", button)

    def type_text(self, text):
        """Types text into the control that has the keyboard focus (ASCII is safest)."""
        self.session.xdotool("type", "--delay", "30", text)

    def key(self, *keys):
        """Presses keys by X name, e.g. key("ctrl+a"), key("BackSpace"), key("Return")."""
        self.session.xdotool("key", "--delay", "30", *keys)

    def map_state(self):
        return self.session.map_state(self.window)

    def screenshot(self, name):
        """The window alone, as s.dir/name."""
        return self.session.screenshot(name, self.window)

    def running(self):
        return self.exit_code() is None

    def exit_code(self):
        """The program's Windows exit code, signed (-1 for a fatal error); None while it runs.
        Should the starter itself have ended without telling (it could not start the program),
        Linux's status of it stands in, 255 read as -1."""
        code = self._written_code()
        if code is not None:
            return code
        status = self.proc.poll()
        if status is None:
            return None
        # The starter writes the code before it ends: a last look, in case it ended just now.
        code = self._written_code()
        if code is not None:
            return code
        return -1 if status == 255 else status

    def _written_code(self):
        try:
            with open(self.code_file) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None

    def wait_exit(self, timeout=30):
        """Waits for the program to end and returns its exit code (TimeoutError if it runs on).
        The end is the moment the program ends, not when Wine has finished taking it down."""
        deadline = time.time() + timeout
        while True:
            code = self.exit_code()
            if code is not None:
                return code
            if time.time() >= deadline:
                raise TimeoutError("the program still runs after %ss" % timeout)
            time.sleep(0.02)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)


def module_tests(module_globals):
    """The test functions a script defines, in the order it defines them: its top-level
    `def test_...`, the very lines CMake reads to make one ctest test of each (tests/e2e/e2e.cmake),
    so that a case is named once and runs by hand as under ctest. A test function imported from
    another script is that script's."""
    module = module_globals["__name__"]
    return [value for name, value in module_globals.items()
            if name.startswith("test_") and inspect.isfunction(value) and value.__module__ == module
            and value.__name__ == name]


def run_tests():
    """Runs the calling script's test functions (module_tests) in order, prints one line each,
    exits 1 when any failed. Each test takes no arguments and fails by raising (assert).
    SETUP_E2E_CASE=name runs only the test of that exact name (as ctest does, one case per test;
    a name that matches none fails); SETUP_E2E_ONLY=text runs only the tests whose names hold
    that text."""
    tests = module_tests(inspect.currentframe().f_back.f_globals)
    failed = 0
    ran = 0
    case = os.environ.get("SETUP_E2E_CASE")
    only = os.environ.get("SETUP_E2E_ONLY")
    for test in tests:
        if case and test.__name__ != case:
            continue
        if only and only not in test.__name__:
            continue
        ran += 1
        start = time.time()
        try:
            test()
            print("PASS %s (%.1fs)" % (test.__name__, time.time() - start), flush=True)
        except Exception as e:  # a failing test is reported, the next one still runs
            failed += 1
            print("FAIL %s (%.1fs): %s: %s" % (test.__name__, time.time() - start,
                                               type(e).__name__, e), flush=True)
            where = traceback.extract_tb(e.__traceback__)
            if where:
                print("    at %s:%d" % (os.path.basename(where[-1].filename), where[-1].lineno),
                      flush=True)
            for note in getattr(e, "__notes__", []):
                print("    " + note, flush=True)
    if case and not ran:
        print("FAIL: no test named %s in this script" % case, flush=True)
        sys.exit(1)
    sys.exit(1 if failed else 0)

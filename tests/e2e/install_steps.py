"""The steps of an install as a person takes them, and the places where its outcome shows.

Shared by the install tests. Every setup.exe they start is a copy inside the prefix's C: drive
(C:\\dl\\setup.exe unless a test names another), so that the program's own folder, which is also
its current folder, lies inside the throwaway prefix too.
"""

import contextlib
import glob
import os
import shutil
import struct
import time

import harness

# Window-relative places of the controls, from the window layout.
PATH_BOX = (200, 393)
INSTALL_BUTTON = (312, 287)
BUTTON_FACE = (250, 287)     # a spot of the install / try-now button's face, away from its text
DESKTOP_BOX = (158, 432)
START_MENU_BOX = (258, 432)
CLOSE_BUTTON = (580, 27)
# Window-relative boxes of controls: left, top, width, height.
INSTALL_BUTTON_BOX = (239, 268, 146, 38)
PROGRESS_BAR = (10, 332, 595, 4)

UNINSTALL_KEY = r"HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\devuvevore"
MESSAGE_BOX_TITLE = "信息："
FATAL_BOX_TITLE = "运行时出错"
DEFAULT_HOME_PAGE = "http://www.tovaro.example/"

TOOL_FILES = sorted([
    "plnrmain.exe", "plnrapp.epk", "plresdll.epk", "inplnrtl.exe", "qphexin.tvbd", "uncss.tvbd",
    "unhexin.tvbd", "Uninstall.exe", "corelib.fne", "corelib.fnr", "imgkit.fne", "mathop.fne",
    "netlink.fne", "regtool.fne", "textops.fne", "uiforms.fne", "uiforms.fnr",
], key=str.lower)
OLD_KINDS = (".exe", ".fne", ".epk", ".dll", ".zip", ".fnr")


# ---- Paths
def linux_path(session, windows_path):
    """The Linux side of a C:\\ path inside the prefix. Windows names are case-blind: a part
    that is not on the disk as written is taken in the case the disk has it, as Wine does."""
    assert windows_path[:3].upper() == "C:\\", windows_path
    path = session.drive_c
    for part in (p for p in windows_path[3:].split("\\") if p):
        found = os.path.join(path, part)
        if not os.path.lexists(found) and os.path.isdir(path):
            same = [n for n in os.listdir(path) if n.lower() == part.lower()]
            if same:
                found = os.path.join(path, same[0])
        path = found
    return path


def user_folder(session):
    users = os.path.join(session.drive_c, "users")
    names = [n for n in os.listdir(users) if n != "Public"]
    assert len(names) == 1, names
    return os.path.join(users, names[0])


def desktop(session):
    return os.path.join(user_folder(session), "Desktop")


def start_menu_brand(session):
    return os.path.join(user_folder(session), "AppData", "Roaming", "Microsoft", "Windows",
                        "Start Menu", "Tovaro")


def temp_folder(session):
    """The user's temporary folder as the programs see it (%TEMP%, which Wine points at the
    user folder's "Temp" rather than AppData's)."""
    for candidate in (os.path.join(user_folder(session), "Temp"),
                      os.path.join(user_folder(session), "AppData", "Local", "Temp")):
        if os.path.isdir(candidate):
            return candidate
    raise AssertionError("no temporary folder in the prefix")


def write_file(path, data=b"old"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---- Starting and driving the setup
@contextlib.contextmanager
def session(name):
    """A harness session whose prefix holds no trace of a former install. The prefix is a copy
    of the build tree's, where unit tests write the uninstall entry and shortcuts for real and
    remove them again; a copy taken in between must not look like a former install."""
    with harness.Session(name) as s:
        if s.reg_values(UNINSTALL_KEY) is not None:
            s.reg("delete", UNINSTALL_KEY, "/f")
        shutil.rmtree(start_menu_brand(s), ignore_errors=True)
        for link in glob.glob(os.path.join(desktop(s), "*.lnk")):
            os.remove(link)
        yield s


def start(session, folder="C:\\dl", name="setup.exe", exe=None):
    """Copies setup.exe (the build tree's, or the program `exe` names) into the prefix as
    folder\\name, starts it and waits for its window."""
    target = os.path.join(linux_path(session, folder), name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy(exe or os.path.join(session.build, "setup.exe"), target)
    app = session.start_setup(target, cwd=os.path.dirname(target))
    app.wait_window(timeout=60)
    time.sleep(0.8)  # the first paint, and the start-up's writes into the path box
    return app


def press(app, point):
    """Clicks a control at one of the layout's points."""
    app.click(*point)


def set_path(app, text):
    """Replaces the path box's text, as a person does with the keyboard."""
    press(app, PATH_BOX)
    app.key("End", "shift+Home", "Delete")
    if text:
        app.type_text(text)
    time.sleep(0.2)


def path_box_text(session):
    """The path box's text, as Windows' own edit control holds it."""
    state = session.win32_window()
    assert state.get("found") == 1, state
    return state.get("edit", "")


def button_face(app):
    r, g, b = app.session.pixel(*app.to_screen(*BUTTON_FACE))
    if g > r + 40 and g > b:
        return "try-now"      # green
    if r > 200 and b < 140:
        return "install"      # orange
    return "other"            # the grey of the disabled install button, or a box in front


def bar_filled(rgb):
    """How many columns of the progress bar its picture fills, from a grab of PROGRESS_BAR: the
    picture is light (full red from end to end), the background under it dark."""
    width = PROGRESS_BAR[2]
    row = rgb[3 * width:6 * width]  # the bar's second row
    return sum(1 for x in range(width) if row[3 * x] > 128)


def share_unlike(one, other):
    """The share of the pixels of two grabs of one box that clearly differ."""
    unlike = sum(1 for i in range(0, len(one), 3)
                 if sum(abs(one[i + c] - other[i + c]) for c in range(3)) > 60)
    return unlike / (len(one) // 3)


def quick_clicks(app, *points):
    """A function that clicks the controls at these layout points one after another in one
    xdotool run, for a moment that leaves no time to spare: the window's place is looked up
    now, not when it clicks."""
    args = []
    for point in points:
        args += ["mousemove"] + list(app.to_screen(*point)) + ["click", 1]
    return lambda: app.session.xdotool(*args)


def wait_face(app, face, timeout=30):
    """Waits until the install / try-now button shows `face` (see button_face): a loaded machine
    may paint the window's first picture seconds after the window shows."""
    deadline = time.time() + timeout
    while button_face(app) != face:
        if time.time() >= deadline:
            raise AssertionError("the button shows %s, not %s, after %ss" % (button_face(app), face, timeout))
        time.sleep(0.2)


def wait_finished(app, timeout=90):
    """Waits until the try-now button has taken the install button's place."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if not app.running():
            raise AssertionError("the setup ended (code %s) before the finish" % app.exit_code())
        if button_face(app) == "try-now":
            return
        time.sleep(0.25)
    raise TimeoutError("no try-now button within %ss" % timeout)


def message_box(session, timeout=15):
    """The program's message box ("信息：") once it shows; its X id, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = session.find_windows(MESSAGE_BOX_TITLE, visible=True)
        if found:
            time.sleep(0.3)  # its first paint
            return found[0]
        time.sleep(0.2)
    return None


def box_has_error_icon(session, box):
    """The invalid-folder box carries the red error icon at its top left; the failure box none."""
    left, top, _, _ = session.geometry(box)
    area = session.pixels(left + 14, top + 12, 40 - 14, 36 - 12)
    reds = 0
    for dx in range(14, 40, 4):
        for dy in range(12, 36, 4):
            r, g, b = area[(dx - 14, dy - 12)]
            reds += r > 180 and g < 90 and b < 90
    return reds >= 3


def close_box(session, box):
    """Presses the box's only button (OK), centred near its bottom edge."""
    left, top, width, height = session.geometry(box)
    session.click_screen(left + width // 2, top + height - 26)
    deadline = time.time() + 10
    while time.time() < deadline and session.find_windows(MESSAGE_BOX_TITLE, visible=True):
        time.sleep(0.2)
    assert not session.find_windows(MESSAGE_BOX_TITLE, visible=True), "the box stays"


def no_fatal_box(session):
    return not session.find_windows(FATAL_BOX_TITLE, visible=True)


def close_window(app, timeout=30):
    press(app, CLOSE_BUTTON)
    return app.wait_exit(timeout)


# ---- What the install leaves behind
# Wine keeps the DOS attributes that Linux has no bit for in an extended attribute of the file,
# as the hexadecimal text "0x..."; read-only is the file's write permission, and a name that
# starts with a dot is hidden. Every plain file reads as archive.
_DOS_ATTRIBUTES = "user.DOSATTRIB"
_HIDDEN, _SYSTEM = 0x2, 0x4


def _dos_bits(path):
    try:
        return int(os.getxattr(path, _DOS_ATTRIBUTES, follow_symlinks=False).split(b"\0")[0], 16)
    except (OSError, ValueError):
        return 0


def attributes(session, windows_folder):
    """{file name: set of attribute letters} for the files directly in a folder, as Windows'
    attrib reports them, read from the files themselves: asking Wine's attrib gives an empty
    answer on the rare run where Wine fails to start it, which would read as no files."""
    folder = linux_path(session, windows_folder)
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        bits = _dos_bits(path)
        letters = {"A"}
        if not os.stat(path).st_mode & 0o222:
            letters.add("R")
        if bits & _HIDDEN or name.startswith("."):
            letters.add("H")
        if bits & _SYSTEM:
            letters.add("S")
        found[name] = letters
    return found


def set_attributes(session, windows_path, *flags):
    """Sets or clears attributes ("+r", "-h", "+s"...) of a file as Windows keeps them (Wine's
    attrib takes only the last of several flags given at once)."""
    path = linux_path(session, windows_path)
    bits = _dos_bits(path)
    for flag in flags:
        on, letter = flag[0] == "+", flag[1:].lower()
        if letter == "r":
            mode = os.stat(path).st_mode
            os.chmod(path, mode & ~0o222 if on else mode | 0o200)
        elif letter in ("h", "s"):
            bit = _HIDDEN if letter == "h" else _SYSTEM
            bits = bits | bit if on else bits & ~bit
        else:
            raise ValueError(flag)
    os.setxattr(path, _DOS_ATTRIBUTES, b"0x%x" % bits)


def expect_tool_files(session, windows_folder):
    """The 17 files are there, each with no attribute beyond archive (Wine marks every plain
    file so)."""
    attrs = attributes(session, windows_folder)
    for name in TOOL_FILES:
        assert name in attrs, "%s missing from %s (%s)" % (name, windows_folder, sorted(attrs))
        assert attrs[name] <= {"A"}, "%s has attributes %s" % (name, attrs[name])


def expect_uninstall_entry(session, install_dir):
    """The seven values, exactly as joined from the install folder text."""
    values = session.reg_values(UNINSTALL_KEY)
    assert values is not None, "no uninstall entry"
    expected = {
        "DisplayName": "TovarozoPlenora工具",
        "DisplayIcon": install_dir + "\\inplnrtl.exe",
        "DisplayVersion": "v3.1",
        "URLInfoAbout": DEFAULT_HOME_PAGE,
        "UninstallString": install_dir + "\\Uninstall.exe",
        "Publisher": "杭州Vexmor网络科技有限公司",
        "lujing": install_dir,
    }
    for name, data in expected.items():
        assert values.get(name) == (data, "REG_SZ"), "%s: %r, not %r" % (name, values.get(name), data)


def read_shortcut(path):
    """The parts of a .lnk file that matter here: target, description, working folder,
    arguments, icon location and show command, read from the file's own structure."""
    with open(path, "rb") as f:
        data = f.read()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    link = {"show": struct.unpack_from("<I", data, 0x3C)[0],
            "icon_index": struct.unpack_from("<i", data, 0x38)[0]}
    pos = 0x4C
    if flags & 0x1:  # an item id list
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    if flags & 0x2:  # link info, with the local base path
        size, _, info_flags, _, base = struct.unpack_from("<IIIII", data, pos)
        if info_flags & 1:
            end = data.index(b"\0", pos + base)
            link["target"] = data[pos + base:end].decode("gbk")
        pos += size
    unicode = flags & 0x80
    for bit, name in ((0x4, "description"), (0x8, "relative"), (0x10, "workdir"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            width = 2 if unicode else 1
            raw = data[pos:pos + width * count]
            pos += width * count
            link[name] = raw.decode("utf-16-le" if unicode else "gbk").rstrip("\0")
    return link


def shortcut_files(session):
    """Every .lnk file below the user's folder, as paths relative to it."""
    root = user_folder(session)
    return sorted(os.path.relpath(p, root)
                  for p in glob.glob(os.path.join(root, "**", "*.lnk"), recursive=True))


def expect_shortcuts(session, install_dir):
    launcher = install_dir + "\\inplnrtl.exe"
    single = launcher.replace("\\\\", "\\")
    desk = read_shortcut(os.path.join(desktop(session), "TovarozoPlenora工具.lnk"))
    assert desk.get("target") == single, desk
    assert desk.get("workdir") == install_dir + "\\", desk
    assert desk.get("icon") == launcher and desk["icon_index"] == 0, desk  # "<launcher>,0"
    assert desk.get("description") == "TovarozoPlenora工具，让装修更简单", desk
    assert desk["show"] == 0, desk
    tool = read_shortcut(os.path.join(start_menu_brand(session), "TovarozoPlenora工具.lnk"))
    assert tool.get("target") == single and tool["show"] == 5, tool
    assert tool.get("description") == "TovarozoPlenora工具，让装修更简单", tool
    uninstall = read_shortcut(os.path.join(start_menu_brand(session), "卸载zoPlenora工具.lnk"))
    assert uninstall.get("target") == (install_dir + "\\Uninstall.exe").replace("\\\\", "\\"), uninstall
    assert uninstall.get("description") == "TovarozoPlenora卸载程序" and uninstall["show"] == 5, uninstall


def log_lines(session, name):
    path = os.path.join(temp_folder(session), name)
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return f.read().decode("gbk", "replace").splitlines()


def install(app, path, timeout=90):
    """Types the path, presses install and waits for the finish."""
    set_path(app, path)
    press(app, INSTALL_BUTTON)
    wait_finished(app, timeout)


def expect_refused(s, app, path, canaries):
    """Types the path, presses install and expects the invalid-folder box, with every canary
    file still there."""
    set_path(app, path)
    press(app, INSTALL_BUTTON)
    box = message_box(s, 20)
    assert box, "no box for %r" % path
    assert box_has_error_icon(s, box), "not the invalid-folder box for %r" % path
    close_box(s, box)
    assert app.running(), path
    for canary in canaries:
        assert os.path.exists(canary), "%s deleted after %r" % (canary, path)

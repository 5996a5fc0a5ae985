"""Pixels of the virtual display, read straight from the X server through libX11.

A test that watches the screen many times a second cannot start a program per look (ImageMagick's
import takes a tenth of a second, and a second or more on a busy machine, and then misses what
showed only for a moment). This reads a box of the screen in a few milliseconds. One connection
per thread: Xlib connections are not shared between threads (Connections keeps them).
"""

import ctypes
import ctypes.util
import threading

_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


_lib = None
_xtest = None
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


@_ERROR_HANDLER
def _ignore_error(display, event):
    """A request about a window that has gone fails (its call answers false) instead of Xlib's
    default, which ends the whole test process."""
    return 0


def _xlib():
    global _lib
    if _lib is None:
        lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler(_ignore_error)
        lib.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        _lib = lib
    return _lib


def _xtest_lib():
    global _xtest
    if _xtest is None:
        lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        lib.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        _xtest = lib
    return _xtest


class Screen:
    """One connection to a display; grab() gives a box of the screen as RGB bytes."""

    def __init__(self, display_name):
        self._lib = _xlib()
        self._display = self._lib.XOpenDisplay(display_name.encode())
        if not self._display:
            raise RuntimeError("cannot open display %s" % display_name)
        self._root = self._lib.XDefaultRootWindow(self._display)

    def grab(self, x, y, width, height):
        """(width, height, rgb bytes, row by row) of a screen box."""
        image = self._lib.XGetImage(self._display, self._root, x, y, width, height, _ALL_PLANES, _ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed for %dx%d+%d+%d" % (width, height, x, y))
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0:  # 32-bit pixels, least significant first
                raise RuntimeError("unexpected screen format: %d bits, byte order %d"
                                   % (im.bits_per_pixel, im.byte_order))
            raw = ctypes.string_at(im.data, im.bytes_per_line * height)
            rgb = bytearray(width * height * 3)
            for row in range(height):
                line = raw[row * im.bytes_per_line:row * im.bytes_per_line + width * 4]
                out = row * width * 3
                rgb[out:out + width * 3:3] = line[2::4]      # red
                rgb[out + 1:out + width * 3:3] = line[1::4]  # green
                rgb[out + 2:out + width * 3:3] = line[0::4]  # blue
            return width, height, bytes(rgb)
        finally:
            self._lib.XDestroyImage(image)

    def origin(self, window):
        """The screen place of a window's top left corner, (x, y), in one round trip to the
        server (xdotool would be a program started for each look)."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not self._lib.XTranslateCoordinates(self._display, window, self._root, 0, 0,
                                               ctypes.byref(x), ctypes.byref(y), ctypes.byref(child)):
            raise RuntimeError("window %s is not on the screen of this display" % window)
        return x.value, y.value

    def release_button(self, button):
        """Lets go of a mouse button through the XTEST extension on this connection. No program
        is started for it, so a clock read just before is read when the release is sent."""
        if not _xtest_lib().XTestFakeButtonEvent(self._display, button, 0, 0):
            raise RuntimeError("the XTEST extension refused the button release")
        self._lib.XFlush(self._display)

    def close(self):
        if self._display:
            self._lib.XCloseDisplay(self._display)
            self._display = None


class Connections:
    """The connections of the threads that look at one display; closed all at once before the
    display goes, so that none outlives its server (Xlib ends the process on a lost server)."""

    def __init__(self, display_name):
        self._name = display_name
        self._lock = threading.Lock()
        self._screens = {}

    def for_this_thread(self):
        key = threading.get_ident()
        with self._lock:
            if key not in self._screens:
                self._screens[key] = Screen(self._name)
            return self._screens[key]

    def close(self):
        with self._lock:
            for found in self._screens.values():
                found.close()
            self._screens.clear()

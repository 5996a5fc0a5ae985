#!/usr/bin/python3
"""Writes the program icon, resources/icon/setup.ico, from the product emblem.

Run with Debian's python (python3-pil):

    /usr/bin/python3 tools/make-icon.py [output file]

The icon file is committed, so a build never needs to run this.

The container is written here rather than by PIL, because the icon carries old
16- and 256-colour images next to the true-colour ones, each in a fixed format,
and the order of the images is part of the product:

    32, 16              16 colours, palette DIB with AND mask
    64, 48, 32, 24, 16  256 colours, palette DIB with AND mask
    256                 true colour with alpha, stored as PNG
    128 ... 16          true colour with alpha, BGRA DIB with AND mask
"""

import io
import os
import struct
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skin_art import emblem  # noqa: E402

IMAGES = ([(s, 4) for s in (32, 16)]
          + [(s, 8) for s in (64, 48, 32, 24, 16)]
          + [(256, "png")]
          + [(s, 32) for s in (128, 96, 72, 64, 48, 32, 24, 16)])

# The classic 16-colour system palette, which is what a 16-colour display has.
SYSTEM_16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
             (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
             (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]

OPAQUE = 128  # palette images have no alpha: pixels at least this opaque are shown


def row_bytes(width, bits):
    return (width * bits + 31) // 32 * 4


def and_mask(alpha, threshold):
    """1 bit per pixel, bottom-up, set where the pixel is transparent."""
    w, h = alpha.size
    stride = row_bytes(w, 1)
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if alpha.getpixel((x, y)) < threshold:
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return bytes(out)


def info_header(size, bits, colours):
    xor_size = row_bytes(size, bits) * size
    mask_size = row_bytes(size, 1) * size
    # height counts the colour image and the mask together
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, xor_size + mask_size,
                       0, 0, colours, 0)


def sixteen_colour(img):
    """The emblem redrawn in the system colours: dithering the warm gradient into
    the 16 colours only gives noise at these sizes, so each part of the emblem
    takes one clean colour instead (tile red, glyph white, awning stripes yellow)."""
    red, yellow, white = SYSTEM_16.index((255, 0, 0)), SYSTEM_16.index((255, 255, 0)), 15
    out = Image.new("P", img.size, 0)
    for y in range(img.size[1]):
        for x in range(img.size[0]):
            r, g, b, a = img.getpixel((x, y))
            if b >= 245:
                out.putpixel((x, y), white)
            elif b >= 200:
                out.putpixel((x, y), yellow)
            else:
                out.putpixel((x, y), red)
    return out


def palette_dib(img, bits):
    """An indexed DIB with its palette and AND mask.

    Half-transparent edge pixels are flattened onto white before the colours are
    reduced, which keeps the rim of the tile from turning dark on a light desktop.
    """
    size = img.size[0]
    alpha = img.getchannel("A")
    flat = Image.new("RGB", img.size, (255, 255, 255))
    flat.paste(img, mask=img.getchannel("A"))
    colours = 1 << bits
    if bits == 4:
        indexed = sixteen_colour(img)
        table = SYSTEM_16
    else:
        indexed = flat.quantize(colors=colours, method=Image.Quantize.MEDIANCUT,
                                dither=Image.Dither.NONE)
        raw = indexed.getpalette()[:colours * 3]
        raw += [0] * (colours * 3 - len(raw))
        table = [tuple(raw[i:i + 3]) for i in range(0, colours * 3, 3)]
    out = bytearray(info_header(size, bits, colours))
    for r, g, b in table:
        out += struct.pack("<BBBB", b, g, r, 0)
    stride = row_bytes(size, bits)
    for y in range(size - 1, -1, -1):
        row = bytearray(stride)
        for x in range(size):
            index = indexed.getpixel((x, y)) if alpha.getpixel((x, y)) >= OPAQUE else 0
            if bits == 8:
                row[x] = index
            else:
                row[x >> 1] |= index << (4 if x % 2 == 0 else 0)
        out += row
    out += and_mask(alpha, OPAQUE)
    return bytes(out)


def bgra_dib(img):
    size = img.size[0]
    out = bytearray(info_header(size, 32, 0))
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = img.getpixel((x, y))
            out += bytes((b, g, r, a))
    # the mask still matters to programs that ignore the alpha channel
    out += and_mask(img.getchannel("A"), 1)
    return bytes(out)


def png_image(img):
    buf = io.BytesIO()
    img.save(buf, format="PNG", optimize=True)
    return buf.getvalue()


def build_icon():
    blobs, entries = [], []
    for size, kind in IMAGES:
        # the 16-colour images are drawn with hard edges, as there are no half tones to smooth with
        img = emblem(size, hard=(kind == 4))
        if kind == "png":
            data, bits, colour_count = png_image(img), 32, 0
        elif kind == 32:
            data, bits, colour_count = bgra_dib(img), 32, 0
        else:
            data, bits, colour_count = palette_dib(img, kind), kind, (16 if kind == 4 else 0)
        blobs.append(data)
        entries.append((size, bits, colour_count))
    offset = 6 + 16 * len(IMAGES)
    head = bytearray(struct.pack("<HHH", 0, 1, len(IMAGES)))
    for (size, bits, colour_count), data in zip(entries, blobs):
        dim = 0 if size >= 256 else size
        head += struct.pack("<BBBBHHII", dim, dim, colour_count, 0, 1, bits, len(data), offset)
        offset += len(data)
    return bytes(head) + b"".join(blobs)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "icon", "setup.ico")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(build_icon())


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Draws the setup window's skin pictures into resources/skin/.

Run with Debian's python (python3-pil) and the WenQuanYi fonts installed:

    /usr/bin/python3 tools/make-skin.py [output folder]

The pictures are committed, so a build never needs to run this.

Places below are window pixels of the 615x475 setup window. The window face is the
rectangle 10..605 x 10..465 and is fully opaque with square corners; everything
outside it is the fading shadow margin. So the face can live in an ordinary
window and the margin in a separate layered one.

The frame's two control buttons (50x35 each) sit inside the face's top right:
    minimise: left 505, top 10
    close:    left 555, top 10
"""

import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skin_art import (CORAL, GREEN_DARK, GREEN_LIGHT, LIGHT_FACE, NAVY_BOTTOM, NAVY_TOP,  # noqa: E402
                      ORANGE_DARK, ORANGE_LIGHT, emblem, font, horizontal_gradient, lerp, paint,
                      ring_mask, rounded_mask, shadowed_text, text_layer, vertical_gradient)

WIDTH, HEIGHT = 615, 475
FACE = (10, 10, 605, 465)
DARK_BOTTOM = 336            # the dark upper part ends under the progress track
MIN_BUTTON_POS = (505, 10)
CLOSE_BUTTON_POS = (555, 10)
FRAME_BUTTON_SIZE = (50, 35)

INSTALL_BOX = (239, 268, 385, 306)      # the install button, and the try-now button after it
BUTTON_SIZE = (146, 38)
BUTTON_RADIUS = 19
VERSION_BOX = (339, 33, 405, 46)
STATUS_BOX = (13, 318, 479, 331)
PROGRESS_BOX = (10, 332, 605, 336)
PATH_FIELD = (40, 376, 576, 411)        # the white field holding the path box and browse button
PATH_EDIT = (50, 381, 522, 405)
BROWSE_BOX = (549, 384, 565, 400)

TITLE = "TovarozoPlenora工具"
SUBTITLE = "海量模板 · 一键装修 · 让店铺更出彩"
LABEL_ON_DARK = (0xEC, 0xEC, 0xEC)
CAPTION_WHITE = (255, 255, 255)


# ---------------------------------------------------------------- window face

def soft_glow(size, centre, radius, colour, alpha):
    w, h = size
    layer = Image.new("RGBA", size, colour + (0,))
    m = Image.new("L", size, 0)
    cx, cy = centre
    ImageDraw.Draw(m).ellipse((cx - radius, cy - radius, cx + radius, cy + radius), fill=alpha)
    layer.putalpha(m.filter(ImageFilter.GaussianBlur(radius * 0.45)))
    return layer


def drop_shadow(size, box, radius, blur, alpha, offset=(0, 2)):
    m = rounded_mask(size, (box[0] + offset[0], box[1] + offset[1],
                            box[2] + offset[0], box[3] + offset[1]), radius)
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    layer.putalpha(m.point(lambda v: v * alpha // 255).filter(ImageFilter.GaussianBlur(blur)))
    return layer


def shadow_margin():
    """The soft shadow around the face; alpha reaches 0 at the picture's edge."""
    size = (WIDTH, HEIGHT)
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).rectangle((FACE[0] - 1, FACE[1], FACE[2], FACE[3] + 1), fill=120)
    m = m.filter(ImageFilter.GaussianBlur(3.5))
    # fade to nothing at the outer edge whatever the blur left there
    ramp = Image.new("L", size, 0)
    d = ImageDraw.Draw(ramp)
    margin = FACE[0]
    for i in range(margin):
        d.rectangle((i, i, WIDTH - 1 - i, HEIGHT - 1 - i), fill=int(255 * (i / margin) ** 0.8))
    m = ImageChops.multiply(m, ramp)
    layer = Image.new("RGBA", size, (8, 10, 20, 0))
    layer.putalpha(m)
    return layer


def dark_part(face):
    """The upper part: deep navy with two faint glows, plain where labels sit."""
    w, h = face.size
    top = vertical_gradient((FACE[2] - FACE[0], DARK_BOTTOM - FACE[1]), NAVY_TOP, NAVY_BOTTOM)
    face.alpha_composite(top, (FACE[0], FACE[1]))
    clip = Image.new("L", (w, h), 0)
    ImageDraw.Draw(clip).rectangle((FACE[0], FACE[1], FACE[2] - 1, DARK_BOTTOM - 1), fill=255)
    for centre, radius, colour, alpha in (((520, 70), 190, (64, 112, 230), 70),
                                          ((95, 215), 170, (255, 96, 110), 38),
                                          ((307, 150), 150, (120, 90, 255), 40)):
        glow = soft_glow((w, h), centre, radius, colour, alpha)
        glow.putalpha(ImageChops.multiply(glow.getchannel("A"), clip))
        face.alpha_composite(glow)
    # a few faint rings of light in the hero area, well away from the labels
    rings = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(rings)
    for cx, cy, r, a in ((78, 96, 26, 22), (560, 230, 34, 18), (470, 92, 9, 40),
                         (140, 250, 7, 36), (505, 150, 4, 60), (112, 150, 3, 70)):
        d.ellipse((cx - r, cy - r, cx + r, cy + r), outline=(255, 255, 255, a), width=1)
    face.alpha_composite(rings)
    # progress track: a slim darker groove along the bottom of the dark part
    d = ImageDraw.Draw(face)
    d.rectangle((PROGRESS_BOX[0], PROGRESS_BOX[1], PROGRESS_BOX[2] - 1, PROGRESS_BOX[3] - 1),
                fill=(14, 16, 34, 255))
    d.line((PROGRESS_BOX[0], PROGRESS_BOX[1] - 1, PROGRESS_BOX[2] - 1, PROGRESS_BOX[1] - 1),
           fill=lerp(NAVY_BOTTOM, (14, 16, 34), 0.5) + (255,))


def header(face):
    """Emblem and title at the top left; the version label follows the title."""
    face.alpha_composite(emblem(30), (22, 19))
    f = font(28)
    # the title ends a few pixels before the version label, sharing its baseline
    baseline = 45
    x = 62
    width = f.getlength(TITLE)
    assert x + width + 4 < VERSION_BOX[0], "title runs into the version label"
    shadowed_text(face, (x, baseline), TITLE, f, (248, 249, 252, 255), anchor="ls", bold=0.35,
                  shadow=(0, 0, 0, 140), offset=(0, 1), blur=1.5)


def card(face, box, radius, fill, shadow=60):
    face.alpha_composite(drop_shadow(face.size, box, radius, 6, shadow, offset=(0, 4)))
    paint(face, fill, rounded_mask(face.size, box, radius))


def hero(face):
    """A shop page being decorated: a page card with a banner and product tiles,
    a colour palette card and a layout card floating beside it."""
    size = face.size
    # the page
    page = (186, 70, 428, 222)
    card(face, page, 9, (250, 251, 253))
    d = ImageDraw.Draw(face)
    paint(face, (232, 235, 241), rounded_mask(size, (page[0], page[1], page[2], page[1] + 18), 9))
    d.rectangle((page[0], page[1] + 12, page[2] - 1, page[1] + 17), fill=(232, 235, 241, 255))
    for i, c in enumerate(((255, 96, 92), (255, 189, 68), (40, 200, 64))):
        cx, cy = page[0] + 12 + i * 11, page[1] + 9
        paint(face, c, rounded_mask(size, (cx - 3, cy - 3, cx + 3, cy + 3), 3))
    paint(face, (255, 255, 255), rounded_mask(size, (page[0] + 52, page[1] + 4, page[2] - 20, page[1] + 14), 5))
    # banner
    banner = (page[0] + 10, page[1] + 26, page[2] - 10, page[1] + 74)
    bw, bh = banner[2] - banner[0], banner[3] - banner[1]
    grad = horizontal_gradient((bw, bh), [(0, ORANGE_LIGHT), (0.6, ORANGE_DARK), (1, CORAL)])
    g = Image.new("RGBA", size, (0, 0, 0, 0))
    g.alpha_composite(grad, (banner[0], banner[1]))
    paint(face, g, rounded_mask(size, banner, 6))
    face.alpha_composite(text_layer(size, (banner[0] + 14, banner[1] + 21), "新品上市", font(15),
                                    (255, 255, 255, 255), anchor="ls", bold=0.3))
    face.alpha_composite(text_layer(size, (banner[0] + 14, banner[1] + 38), "全场精选 限时特惠", font(10),
                                    (255, 244, 236, 235), anchor="ls"))
    for cx, cy, r, a in ((banner[2] - 38, banner[1] + 24, 17, 70), (banner[2] - 14, banner[1] + 10, 8, 90),
                         (banner[2] - 64, banner[1] + 38, 6, 80)):
        m = rounded_mask(size, (cx - r, cy - r, cx + r, cy + r), r)
        paint(face, Image.new("RGBA", size, (255, 255, 255, a)), m)
    # product tiles
    tile_w = (banner[2] - banner[0] - 16) // 3
    for i, c in enumerate(((118, 170, 255), (255, 150, 170), (120, 214, 170))):
        x0 = banner[0] + i * (tile_w + 8)
        y0 = banner[3] + 8
        box = (x0, y0, x0 + tile_w, page[3] - 10)
        paint(face, (240, 242, 247), rounded_mask(size, box, 5))
        paint(face, c, rounded_mask(size, (box[0] + 5, box[1] + 5, box[2] - 5, box[1] + 32), 4))
        paint(face, (200, 205, 215), rounded_mask(size, (box[0] + 5, box[1] + 37, box[2] - 14, box[1] + 41), 2))
        paint(face, (255, 128, 72), rounded_mask(size, (box[0] + 5, box[1] + 45, box[0] + 28, box[1] + 50), 2))

    # palette card, in front of the page's lower left
    pal = (120, 150, 212, 206)
    card(face, pal, 8, (255, 255, 255), shadow=90)
    for i, c in enumerate((ORANGE_DARK, (90, 140, 255), (40, 200, 140), (255, 190, 60),
                           (170, 110, 255), (255, 92, 120))):
        cx = pal[0] + 17 + (i % 3) * 29
        cy = pal[1] + 17 + (i // 3) * 22
        paint(face, c, rounded_mask(size, (cx - 8, cy - 8, cx + 8, cy + 8), 8))
    ring = ring_mask(size, (pal[0] + 7, pal[1] + 7, pal[0] + 27, pal[1] + 27), 10, 1.5)
    paint(face, (255, 255, 255), ring)

    # layout card, in front of the page's upper right
    lay = (398, 96, 496, 166)
    card(face, lay, 8, (255, 255, 255), shadow=90)
    for i, (w_, on) in enumerate(((52, True), (40, False), (58, True))):
        y = lay[1] + 14 + i * 19
        paint(face, (205, 210, 220), rounded_mask(size, (lay[0] + 10, y - 2, lay[0] + 10 + w_ * 0.8, y + 2), 2))
        sw = (lay[2] - 30, y - 6, lay[2] - 10, y + 6)
        paint(face, ORANGE_DARK if on else (210, 214, 222), rounded_mask(size, sw, 6))
        kx = sw[2] - 6 if on else sw[0] + 6
        paint(face, (255, 255, 255), rounded_mask(size, (kx - 4, y - 4, kx + 4, y + 4), 4))

    # a few sparkles of decoration
    for cx, cy, r in ((172, 82, 7), (446, 206, 5), (520, 84, 4), (105, 128, 3)):
        star = Image.new("L", size, 0)
        ds = ImageDraw.Draw(star)
        ds.polygon([(cx, cy - r), (cx + r * 0.28, cy - r * 0.28), (cx + r, cy), (cx + r * 0.28, cy + r * 0.28),
                    (cx, cy + r), (cx - r * 0.28, cy + r * 0.28), (cx - r, cy), (cx - r * 0.28, cy - r * 0.28)],
                   fill=230)
        paint(face, (255, 236, 200), star)

    f = font(14)
    face.alpha_composite(text_layer(size, (307, 251), SUBTITLE, f, (196, 203, 226, 255), anchor="ms"))


def pill(size, box, top, bottom, radius=BUTTON_RADIUS):
    """A rounded button face with a vertical gradient and a glossy upper edge."""
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    w, h = box[2] - box[0], box[3] - box[1]
    layer.alpha_composite(vertical_gradient((w, h), top, bottom), (box[0], box[1]))
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    paint(out, layer, rounded_mask(size, box, radius))
    # highlight: a thin lighter line just inside the top edge
    hl = ring_mask(size, (box[0] + 1, box[1] + 1, box[2] - 1, box[3] - 1), radius - 1, 1)
    cut = Image.new("L", size, 0)
    ImageDraw.Draw(cut).rectangle((0, 0, size[0], box[1] + h // 2), fill=255)
    hl = ImageChops.multiply(hl, cut).point(lambda v: v * 90 // 255)
    paint(out, (255, 255, 255), hl)
    return out


def draw_button(base, box, top, bottom, caption, colour, bold=0.45):
    base.alpha_composite(drop_shadow(base.size, box, BUTTON_RADIUS, 3, 110, offset=(0, 2)))
    base.alpha_composite(pill(base.size, box, top, bottom))
    cx = (box[0] + box[2]) / 2
    cy = (box[1] + box[3]) / 2 + 7
    shadowed_text(base, (cx, cy), caption, font(18), colour, anchor="ms", bold=bold,
                  shadow=(0, 0, 0, 70), offset=(0, 1), blur=1)


def light_part(face):
    d = ImageDraw.Draw(face)
    d.rectangle((FACE[0], DARK_BOTTOM, FACE[2] - 1, FACE[3] - 1), fill=LIGHT_FACE + (255,))
    # the white field of the path box and the browse button
    face.alpha_composite(drop_shadow(face.size, PATH_FIELD, 4, 2, 18, offset=(0, 1)))
    paint(face, (214, 219, 227), rounded_mask(face.size, PATH_FIELD, 4))
    inner = (PATH_FIELD[0] + 1, PATH_FIELD[1] + 1, PATH_FIELD[2] - 1, PATH_FIELD[3] - 1)
    paint(face, (255, 255, 255), rounded_mask(face.size, inner, 3))
    # a hairline between the path and the browse button
    sep_x = (PATH_EDIT[2] + BROWSE_BOX[0]) // 2 + 4
    d.line((sep_x, PATH_FIELD[1] + 7, sep_x, PATH_FIELD[3] - 8), fill=(226, 230, 236, 255))


def background():
    face = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
    dark_part(face)
    header(face)
    hero(face)
    light_part(face)
    plain = face.copy()
    draw_button(face, INSTALL_BOX, ORANGE_LIGHT, ORANGE_DARK, "立即安装", CAPTION_WHITE + (255,))

    # only the face rectangle is kept; the shadow goes under it
    clip = Image.new("L", face.size, 0)
    ImageDraw.Draw(clip).rectangle((FACE[0], FACE[1], FACE[2] - 1, FACE[3] - 1), fill=255)
    out = shadow_margin()
    for img in (face, plain):
        img.putalpha(ImageChops.multiply(img.getchannel("A"), clip))
    out_plain = out.copy()
    out.alpha_composite(face)
    out_plain.alpha_composite(plain)
    return out, out_plain


# ---------------------------------------------------------------- buttons and controls

def button_on_face(plain, top, bottom, caption, colour):
    """An opaque button picture for the install button's place: the face under it
    is copied in, so the rounded corners blend into the window."""
    base = plain.copy()
    draw_button(base, INSTALL_BOX, top, bottom, caption, colour)
    return base.crop(INSTALL_BOX).convert("RGB")


def install_frames():
    size = BUTTON_SIZE
    box = (0, 0, size[0], size[1])
    normal = Image.new("RGBA", size, (0, 0, 0, 0))
    paint(normal, (255, 222, 170), ring_mask(size, box, BUTTON_RADIUS, 2))
    hover = Image.new("RGBA", size, (0, 0, 0, 0))
    # a light wash over the button and a white rim
    wash = rounded_mask(size, box, BUTTON_RADIUS).point(lambda v: v * 44 // 255)
    paint(hover, (255, 255, 255), wash)
    paint(hover, (255, 255, 255), ring_mask(size, box, BUTTON_RADIUS, 2))
    return normal, hover


def frame_button(glyph, hover):
    w, h = FRAME_BUTTON_SIZE
    s = 4
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    if hover:
        tint = (232, 40, 52, 210) if glyph == "close" else (255, 255, 255, 38)
        img.paste(tint, (0, 0, w, h))
    big = Image.new("L", (w * s, h * s), 0)
    d = ImageDraw.Draw(big)
    cx, cy = w * s / 2, h * s / 2
    if glyph == "min":
        d.rectangle((cx - 5.5 * s, cy - 0.7 * s, cx + 5.5 * s, cy + 0.7 * s), fill=255)
    else:
        r = 5 * s
        d.line((cx - r, cy - r, cx + r, cy + r), fill=255, width=int(1.5 * s))
        d.line((cx - r, cy + r, cx + r, cy - r), fill=255, width=int(1.5 * s))
    m = big.resize((w, h), Image.LANCZOS)
    colour = (255, 255, 255) if hover else (214, 219, 232)
    paint(img, colour, m)
    return img


def progress_picture():
    return horizontal_gradient((595, 10), [(0, (255, 214, 92)), (0.5, (255, 140, 56)),
                                           (1, (255, 82, 120))]).convert("RGB")


def check_box(ticked):
    size = (14, 14)
    img = Image.new("RGBA", size, LIGHT_FACE + (255,))
    box = (0, 0, 14, 14)
    if ticked:
        paint(img, (238, 92, 36), rounded_mask(size, box, 3))
        s = 8
        big = Image.new("L", (14 * s, 14 * s), 0)
        ImageDraw.Draw(big).line([(3.2 * s, 7.2 * s), (6 * s, 10 * s), (11 * s, 4.2 * s)],
                                 fill=255, width=int(1.8 * s), joint="curve")
        paint(img, (255, 255, 255), big.resize(size, Image.LANCZOS))
    else:
        paint(img, (150, 158, 172), rounded_mask(size, box, 3))
        paint(img, (255, 255, 255), rounded_mask(size, (1, 1, 13, 13), 2))
    return img.convert("RGB")


def folder(colour, tab_colour):
    size = (16, 16)
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    paint(img, tab_colour, rounded_mask(size, (1, 2.5, 7.5, 6), 1.2))
    paint(img, tab_colour, rounded_mask(size, (1, 4, 15, 14), 1.5))
    paint(img, colour, rounded_mask(size, (1, 6, 15, 14), 1.5))
    return img


def emblem_jpeg():
    img = Image.new("RGBA", (100, 100), NAVY_TOP + (255,))
    img.alpha_composite(emblem(100))
    return img.convert("RGB")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "skin")
    os.makedirs(out, exist_ok=True)

    def save(img, name, **kw):
        img.save(os.path.join(out, name), optimize=True, **kw) if name.endswith(".png") \
            else img.save(os.path.join(out, name), **kw)

    bg, plain = background()
    save(bg, "background.png")
    save(button_on_face(plain, GREEN_LIGHT, GREEN_DARK, "立即体验", CAPTION_WHITE + (255,)), "trynow.png")
    save(button_on_face(plain, (164, 170, 182), (128, 134, 148), "正在安装...", (226, 229, 235, 255)),
         "install_busy.png")
    normal, hover = install_frames()
    save(normal, "install_frame.png")
    save(hover, "install_frame_hover.png")
    save(frame_button("min", False), "min_normal.png")
    save(frame_button("min", True), "min_hover.png")
    save(frame_button("close", False), "close_normal.png")
    save(frame_button("close", True), "close_hover.png")
    save(progress_picture(), "progress.png")
    save(check_box(False), "check_empty.png")
    save(check_box(True), "check_ticked.png")
    save(folder((138, 150, 170), (112, 124, 146)), "browse_normal.png")
    save(folder((255, 150, 72), (236, 108, 44)), "browse_hover.png")
    save(emblem_jpeg(), "frame_extra.jpg", quality=92, subsampling=0)


if __name__ == "__main__":
    main()

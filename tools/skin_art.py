"""Drawing helpers shared by the skin and icon generators.

Everything is drawn at a multiple of the final size and scaled down, which gives
smooth edges without depending on the anti-aliasing of individual PIL primitives.
Run with Debian's /usr/bin/python3 (python3-pil) and the WenQuanYi fonts.
"""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ZENHEI = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
MICROHEI = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

# The brand's colours, used by the window face, the buttons and the emblem alike.
NAVY_TOP = (22, 28, 54)
NAVY_BOTTOM = (34, 30, 72)
ORANGE_LIGHT = (255, 178, 72)
ORANGE_DARK = (255, 104, 52)
CORAL = (255, 88, 98)
GREEN_LIGHT = (86, 220, 140)
GREEN_DARK = (26, 170, 100)
LIGHT_FACE = (244, 246, 249)

SS = 4  # supersampling factor


def font(size, micro=False):
    return ImageFont.truetype(MICROHEI if micro else ZENHEI, size, index=0)


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def vertical_gradient(size, top, bottom, alpha=255):
    w, h = size
    column = Image.new("RGBA", (1, h))
    for y in range(h):
        t = y / max(1, h - 1)
        column.putpixel((0, y), lerp(top, bottom, t) + (alpha,))
    return column.resize((w, h), Image.NEAREST)


def horizontal_gradient(size, stops, alpha=255):
    """stops: list of (position 0..1, rgb)."""
    w, h = size
    row = Image.new("RGBA", (w, 1))
    for x in range(w):
        t = x / max(1, w - 1)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= t <= p1:
                row.putpixel((x, 0), lerp(c0, c1, (t - p0) / max(1e-9, p1 - p0)) + (alpha,))
                break
    return row.resize((w, h), Image.NEAREST)


def diagonal_gradient(size, start, end):
    w, h = size
    # A small diagonal ramp scaled up is smooth enough and fast.
    n = 64
    ramp = Image.new("RGBA", (n, n))
    for y in range(n):
        for x in range(n):
            ramp.putpixel((x, y), lerp(start, end, (x + y) / (2 * (n - 1))) + (255,))
    return ramp.resize((w, h), Image.BICUBIC)


def rounded_mask(size, box, radius, scale=SS):
    """An anti-aliased mask ("L") of a rounded rectangle given in final pixels."""
    w, h = size
    big = Image.new("L", (w * scale, h * scale), 0)
    x0, y0, x1, y1 = box
    ImageDraw.Draw(big).rounded_rectangle(
        (x0 * scale, y0 * scale, x1 * scale - 1, y1 * scale - 1), radius * scale, fill=255)
    return big.resize((w, h), Image.LANCZOS)


def ring_mask(size, box, radius, width, scale=SS):
    """An anti-aliased outline of a rounded rectangle, `width` pixels wide, inside box."""
    w, h = size
    big = Image.new("L", (w * scale, h * scale), 0)
    x0, y0, x1, y1 = box
    ImageDraw.Draw(big).rounded_rectangle(
        (x0 * scale, y0 * scale, x1 * scale - 1, y1 * scale - 1), radius * scale,
        outline=255, width=int(width * scale))
    return big.resize((w, h), Image.LANCZOS)


def paint(base, fill, mask):
    """Composites `fill` (an RGBA image or an RGB(A) colour) onto base through mask."""
    if not isinstance(fill, Image.Image):
        fill = Image.new("RGBA", base.size, tuple(fill)[:3] + (255,))
    layer = fill.copy()
    layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
    base.alpha_composite(layer)
    return base


def text_layer(size, xy, text, fnt, fill, anchor="la", bold=0, scale=SS):
    """Text drawn at a larger scale and reduced, so large captions come out smooth.

    xy is in final pixels; bold is an extra stroke width in final pixels.
    """
    w, h = size
    big = Image.new("RGBA", (w * scale, h * scale), (0, 0, 0, 0))
    bigfont = ImageFont.truetype(fnt.path, fnt.size * scale, index=0)
    ImageDraw.Draw(big).text(
        (xy[0] * scale, xy[1] * scale), text, font=bigfont, fill=tuple(fill),
        anchor=anchor, stroke_width=int(round(bold * scale)), stroke_fill=tuple(fill))
    return big.resize((w, h), Image.LANCZOS)


def shadowed_text(base, xy, text, fnt, fill, anchor="la", bold=0, shadow=(0, 0, 0, 110),
                  offset=(0, 1), blur=1.2):
    shade = text_layer(base.size, (xy[0] + offset[0], xy[1] + offset[1]), text, fnt,
                       shadow, anchor, bold)
    base.alpha_composite(shade.filter(ImageFilter.GaussianBlur(blur)))
    base.alpha_composite(text_layer(base.size, xy, text, fnt, fill, anchor, bold))


def emblem(size, backdrop=None, hard=False):
    """The product's emblem: a storefront under an awning on a warm rounded tile.

    Returns an RGBA image of size×size. Small sizes drop the details that would
    only turn to mush (the door and the sparkle). hard=True skips the smoothing,
    for pictures that can only have fully opaque or fully clear pixels.
    """
    s = size * SS
    img = Image.new("RGBA", (s, s), backdrop + (255,) if backdrop else (0, 0, 0, 0))
    pad = max(SS, round(s / 16)) if size >= 24 else 0
    tile = (pad, pad, s - pad, s - pad)
    ts = tile[2] - tile[0]
    radius = round(ts * 0.22)

    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle(
        (tile[0], tile[1], tile[2] - 1, tile[3] - 1), radius, fill=255)
    if size >= 48:
        # a soft shadow under the tile lifts it off light and dark backgrounds alike
        shade = Image.new("RGBA", (s, s), (0, 0, 0, 0))
        sm = mask.transform((s, s), Image.AFFINE, (1, 0, 0, 0, 1, -ts * 0.02))
        shade.putalpha(sm.point(lambda v: v * 70 // 255).filter(
            ImageFilter.GaussianBlur(ts * 0.025)))
        img.alpha_composite(shade)
    grad = diagonal_gradient((s, s), ORANGE_LIGHT, CORAL)
    grad.putalpha(mask)
    img.alpha_composite(grad)

    # a gentle sheen over the upper half of the tile
    sheen = Image.new("L", (s, s), 0)
    ImageDraw.Draw(sheen).ellipse(
        (tile[0] - ts * 0.4, tile[1] - ts * 0.75, tile[2] + ts * 0.4, tile[1] + ts * 0.5), fill=46)
    sheen = ImageChops.multiply(sheen, mask)
    white = Image.new("RGBA", (s, s), (255, 255, 255, 0))
    white.putalpha(sheen)
    img.alpha_composite(white)

    ox, oy = tile[0], tile[1]

    def P(fx, fy):
        return (ox + fx * ts, oy + fy * ts)

    # The glyph is drawn as masks, so the door and the window are holes through
    # which the tile's own gradient shows.
    solid = Image.new("L", (s, s), 0)
    cream = Image.new("L", (s, s), 0)
    d = ImageDraw.Draw(solid)
    dc = ImageDraw.Draw(cream)
    # the awning: a roof line, then four scalloped stripes, white and cream in turn
    x0, x1 = 0.16, 0.84
    d.rounded_rectangle((*P(x0 - 0.02, 0.19), *P(x1 + 0.02, 0.26)), radius=ts * 0.03, fill=255)
    n = 4
    seg = (x1 - x0) / n
    for i in range(n):
        sx0, sx1 = x0 + seg * i, x0 + seg * (i + 1)
        target = d if i % 2 == 0 or size < 24 else dc
        target.rectangle((*P(sx0, 0.25), *P(sx1, 0.38)), fill=255)
        target.ellipse((*P(sx0, 0.38 - seg / 2), *P(sx1, 0.38 + seg / 2)), fill=255)
    # the shop's body below it, with a door and a window left open
    d.rounded_rectangle((*P(0.23, 0.50), *P(0.77, 0.80)), radius=ts * 0.045, fill=255)
    if size >= 24:
        d.rounded_rectangle((*P(0.31, 0.58), *P(0.45, 0.81)), radius=ts * 0.03, fill=0)
        d.rectangle((*P(0.31, 0.70), *P(0.45, 0.81)), fill=0)
        d.rounded_rectangle((*P(0.52, 0.58), *P(0.69, 0.69)), radius=ts * 0.025, fill=0)
    else:
        d.rectangle((*P(0.42, 0.60), *P(0.58, 0.81)), fill=0)
    if size >= 32:
        # the decorating sparkle: a four-pointed star at the upper right
        cx, cy, r = 0.82, 0.12, 0.07
        pts = []
        for k in range(8):
            ang = math.pi / 4 * k - math.pi / 2
            rr = r if k % 2 == 0 else r * 0.3
            pts.append(P(cx + rr * math.cos(ang), cy + rr * math.sin(ang)))
        d.polygon(pts, fill=255)
    solid = ImageChops.multiply(solid, mask)
    for m, colour in ((cream, (255, 232, 214)), (solid, (255, 255, 255))):
        layer = Image.new("RGBA", (s, s), colour + (0,))
        layer.putalpha(m)
        img.alpha_composite(layer)
    return img.resize((size, size), Image.NEAREST if hard else Image.LANCZOS)

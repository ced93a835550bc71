"""Interface pieces shared by the screens: palette, push buttons and drawn icons."""

from svgkit import FONTS, light, shade

PLUM = (118, 58, 112)
CREAM = (255, 246, 230)
CREAM_LINE = (236, 206, 176)
PINK = (255, 190, 214)
LILAC = (214, 198, 246)
MINT = (184, 232, 210)
ACCENT = (255, 96, 146)
WHITE = (255, 255, 255)


LABEL = 20  # the type of every label: see svgkit.MIN_TYPE


def button(reg, sid, w, h, colour, label=None, label_size=LABEL, icon=None, round_=False,
           text_colour=PLUM, label_dx=0, label_dy=0, below=None):
    """A push button centred on its origin: rest, press (sunk by 2 units) and hit looks.
    icon(c, dy) draws on the face; below is a label under a round button."""
    line = shade(colour, 0.68)
    if label and not round_:
        room = w - 12 - (abs(label_dx) * 2)
        wide = FONTS["bold"].width(label, label_size)
        if wide > room:
            raise ValueError(f"{sid}: {label!r} is wider than its face")

    def outline(c, dy, **st):
        if round_:
            c.circle(0, dy, w / 2, **st)
        else:
            c.rect(-w / 2, -h / 2 + dy, w, h, rx=min(h / 2, 14), **st)

    def face(c, dy):
        outline(c, dy, fill=colour, stroke=line, sw=2.5)
        if round_:
            c.ellipse(0, dy - w * 0.22, w * 0.3, w * 0.13, fill=light(colour, 0.45), op=0.7)
        else:
            c.rect(-w / 2 + 7, -h / 2 + dy + 4, w - 14, h * 0.28, rx=min(h * 0.14, 7),
                   fill=light(colour, 0.45), op=0.7)
        if icon:
            icon(c, dy)
        if label:
            c.text(label_dx, dy + label_size * 0.36 + label_dy, label, label_size, text_colour)

    s = reg.symbol(sid, "button")
    for name, dy in (("rest", 0), ("press", 2)):
        c = s.look(name)
        outline(c, 3, fill=shade(colour, 0.5), op=0.35)
        face(c, dy)
        if below:
            c.text(0, w / 2 + 22, below, LABEL, PLUM)
    hit = s.look("hit")
    if round_:
        hit.circle(0, 1, w / 2 + 3, fill=(0, 0, 0), fop=0)
        if below:  # the label under a round button takes the press too
            lw = max(w, FONTS["bold"].width(below, LABEL) + 12)
            hit.rect(-lw / 2, w / 2, lw, 30, rx=8, fill=(0, 0, 0), fop=0)
    else:
        hit.rect(-w / 2, -h / 2, w, h + 3, rx=min(h / 2, 14), fill=(0, 0, 0), fop=0)
    return sid


# ---- icons, drawn about (0, dy) ---------------------------------------------------------------

def icon_play(colour):
    def draw(c, dy):
        c.poly([(-52, dy - 14), (-52, dy + 14), (-28, dy)], fill=colour, stroke=colour, sw=3)
    return draw


def icon_shuffle(colour):
    def draw(c, dy):
        c.path(f"M -13,{dy - 8} Q 0,{dy - 8} 4,{dy} Q 8,{dy + 8} 12,{dy + 8}", stroke=colour, sw=4)
        c.path(f"M -13,{dy + 8} Q 0,{dy + 8} 4,{dy} Q 8,{dy - 8} 12,{dy - 8}", stroke=colour, sw=4)
        c.poly([(12, dy - 14), (19, dy - 8), (12, dy - 2)], fill=colour)
        c.poly([(12, dy + 2), (19, dy + 8), (12, dy + 14)], fill=colour)
    return draw


def icon_reset(colour):
    def draw(c, dy):
        c.path(f"M 12,{dy - 6} Q 8,{dy - 14} 0,{dy - 14} Q -14,{dy - 14} -14,{dy} "
               f"Q -14,{dy + 14} 0,{dy + 14} Q 10,{dy + 14} 13,{dy + 6}", stroke=colour, sw=4)
        c.poly([(6, dy - 4), (17, dy - 1), (15, dy - 13)], fill=colour)
    return draw


def icon_check(colour):
    def draw(c, dy):
        c.path(f"M -14,{dy + 1} L -4,{dy + 11} L 15,{dy - 10}", stroke=colour, sw=6)
    return draw


def icon_cross(colour):
    def draw(c, dy):
        c.line(-7, dy - 7, 7, dy + 7, colour, sw=4)
        c.line(7, dy - 7, -7, dy + 7, colour, sw=4)
    return draw


def icon_camera(colour, x=-58):
    def draw(c, dy):
        c.rect(x - 13, dy - 8, 26, 18, rx=4, fill=colour)
        c.rect(x - 6, dy - 12, 12, 5, rx=2, fill=colour)
        c.circle(x, dy + 1, 5.5, fill=WHITE)
    return draw


def speaker(c, x, y, colour, k=1.0):
    c.poly([(x + k * dx, y + k * dy) for dx, dy in
            ((-10, -5), (-4, -5), (3, -11), (3, 11), (-4, 5), (-10, 5))],
           fill=colour, stroke=colour, sw=2)

"""The wardrobe panel (main_menu_88): twelve tabs, and every group laid out in one shared area.

Items show the very look that they put on the doll, scaled down, with their own Tint; swatches
show the colour their Tint gives on the doll's drawn layer. Members of every group but the hair
group start hidden, as the panel's start-up leaves them."""

import doll
from svgkit import Box, grey, hexc, light, offset, shade, tint_ct
from ui import PLUM, CREAM, button

PANEL_X0, PANEL_X1 = 442, 796
AREA_X0, AREA_X1, AREA_Y0 = 448, 790, 124
AREA_W = AREA_X1 - AREA_X0

CARD = (250, 238, 246)  # tinted, so that white variants still show
CARD_LINE = (238, 196, 214)

TABS = [("hair", "Hair"), ("hl", "Streaks"), ("eye", "Eyes"), ("eyeshadow", "Shadow"),
        ("lips", "Lips"), ("tops", "Tops"), ("bottoms", "Bottoms"), ("shoes", "Shoes"),
        ("socks", "Socks"), ("dress", "Dresses"), ("extra", "Extras"), ("skintone", "Skin")]
TAB_COLOURS = [(255, 200, 222), (214, 198, 246), (184, 232, 210)]

HAIR_COLOURS = [
    (0, 0, 0), (100, 100, 100), (150, 150, 150), (200, 200, 200), (50, 0, 0), (100, 0, 0),
    (150, 0, 0), (200, 0, 0), (100, 50, 0), (150, 50, 0), (200, 100, 0), (200, 150, 0),
    (200, 150, 100), (225, 175, 100), (200, 50, 0), (200, 50, 50), (0, 0, 50), (0, 50, 100),
    (0, 100, 150), (0, 150, 200), (0, 50, 0), (0, 100, 50), (0, 150, 100), (50, 0, 50),
    (50, 0, 100), (100, 0, 100), (150, 0, 100), (200, 0, 150), (200, 0, 200), (200, -10, 50),
    (200, 50, 100), (200, 100, 150)]
HIGHLIGHT_COLOURS = [
    (0, 0, 0), (0, 0, 150), (255, 255, 153), (255, 102, 0), (50, 0, 50), (150, 0, 0),
    (120, 160, 30), (100, 100, 140), (200, 40, 100), (200, 100, 0), (255, 255, 255),
    (255, 150, 75), (0, 100, 200), (120, 0, 90), (255, 120, 150), (255, 90, 90), (50, 100, 120)]
EYE_COLOURS = [(0, 0, 0), (100, 0, 80), (0, 100, 70), (120, 150, 200), (100, 40, 0), (130, 0, 0),
               (125, 150, 0), (0, 50, 100), (180, 70, 110)]
SHADOW_COLOURS = [(0, 0, 0), (200, 120, 30), (200, 0, 0), (0, 50, 0), (100, 150, 200),
                  (200, 50, 100), (100, 0, 0), (200, 200, 255), (70, 0, 70)]
ACCESSORY_COLOURS = [(0, 0, 0), (100, 0, 0), (0, 50, 0), (0, 0, 100), (100, 0, 100), (100, 0, -100)]
SKIN_COLOURS = [(240, 200, 185), (240, 190, 170), (255, 170, 130), (230, 150, 100), (170, 120, 90),
                (170, 70, 30), (255, 180, 180)]

COLOUR_CYCLE = [(0, 0, 0), (100, 0, 0), (0, 100, 0), (0, 0, 100), (100, 0, 100)]
TINT_EXCEPTIONS = {
    ("tops", 5): (100, 0, -100), ("tops", 20): (100, 0, -100),
    ("bottoms", 5): (100, 0, -100), ("bottoms", 10): (100, 0, -100),
    ("bottoms", 22): (-100, 0, 0), ("bottoms", 30): (100, 0, -100),
    ("dress", 12): (-100, 0, 0), ("dress", 15): (100, 0, -100),
    ("shoes", 2): (-100, 0, 0), ("shoes", 10): (100, 0, -100), ("shoes", 25): (200, 200, 255),
    ("socks", 2): (200, 200, 255), ("socks", 7): (200, 0, 0), ("socks", 9): (0, 0, 200),
    ("socks", 15): (100, 0, -100), ("socks", 20): (150, 150, 255),
}
GARMENTS = [("tops", 30), ("bottoms", 30), ("dress", 30), ("shoes", 30), ("socks", 20)]


def item_style_and_tint(category, n):
    style = (n + 4) // 5
    tint = TINT_EXCEPTIONS.get((category, n), COLOUR_CYCLE[n - 5 * (style - 1) - 1])
    return style, tint


def garment_look(category, style):
    if category == "dress":
        return doll.LOOKS["tops", 6 + style]
    return doll.LOOKS[category, style]


def grid(count, cols, x0, y0, dx, dy):
    return [(x0 + (i % cols) * dx, y0 + (i // cols) * dy) for i in range(count)]


def centred_grid(count, cols, y0, dx, dy):
    x0 = AREA_X0 + (AREA_W - cols * dx) / 2
    return grid(count, cols, x0, y0, dx, dy)


def fit(c, box, x, y, w, h, margin=5):
    """Scale and offset that fit a look's box into the cell (x, y, w, h)."""
    s = min((w - 2 * margin) / box.w, (h - 2 * margin) / box.h)
    return x + w / 2 - box.cx * s, y + h / 2 - box.cy * s, s


def card(c, w, h):
    c.rect(0, 0, w, h, rx=10, fill=CARD, stroke=CARD_LINE, sw=2)


def item_symbol(reg, sid, w, h, looks):
    """An item card showing looks [(symbol, colour transform)] fitted together into it."""
    s = reg.symbol(sid)
    c = s.state()
    card(c, w, h)
    box = Box()
    for look, _ in looks:
        box.union(reg.get(look).bbox())
    tx, ty, k = fit(c, box, 0, 0, w, h)
    for look, ct in looks:
        c.use(look, "look", tx, ty, k, color=ct)
    return sid


def swatch_button(reg, sid, colour, r=19):
    def face(c, dy):
        c.circle(0, dy, r, fill=colour, stroke=shade(colour, 0.7) if sum(colour) > 60 else (90, 90, 90),
                 sw=2.5)
        c.circle(-r * 0.35, dy - r * 0.35, r * 0.25, fill=(255, 255, 255), op=0.45)

    s = reg.symbol(sid, "button")
    rest = s.look("rest")
    rest.circle(0, 3, r, fill=shade(colour, 0.6), op=0.35)
    face(rest, 0)
    press = s.look("press")
    press.circle(0, 3, r, fill=shade(colour, 0.6), op=0.35)
    face(press, 2)
    s.look("hit").rect(-23, -23, 46, 46, fill=(0, 0, 0), fop=0)
    return sid


class Panel:
    def __init__(self, canvas):
        self.c = canvas
        self.members = 0
        self.group = None

    def place(self, sid, name, x, y, shown):
        self.c.use(sid, name, x, y, visible=shown)
        self.members += 1
        GROUPS.setdefault(self.group, []).append(name)


GROUPS = {}  # category word -> member names, for previews


def look_icon(reg, looks, w, h, dx=0.0, dy_=0.0):
    """An icon drawer that places looks [(symbol, colour transform)] fitted into w x h."""
    box = Box()
    for look, _ in looks:
        box.union(reg.get(look).bbox())
    k = min(w / box.w, h / box.h)

    def draw(c, dy):
        for look, ct in looks:
            c.use(look, "icon", dx - box.cx * k, dy + dy_ - box.cy * k, k, color=ct)
    return draw


def drawn_icon(kind):
    line = (110, 60, 100)

    def draw(c, dy):
        y = dy - 6
        if kind == "eye":
            c.path(f"M -14,{y} Q 0,{y - 13} 14,{y} Q 0,{y + 13} -14,{y} Z", fill=(255, 255, 255),
                   stroke=line, sw=2)
            c.circle(0, y + 0.5, 6, fill=(120, 170, 60), stroke=line, sw=1.5)
            c.circle(0, y + 1, 2.8, fill=(40, 26, 40))
            c.circle(-2, y - 2, 1.6, fill=(255, 255, 255))
        elif kind == "eyeshadow":
            c.rect(-14, y - 10, 28, 20, rx=6, fill=(236, 206, 232), stroke=line, sw=2)
            for x, col in ((-7, (190, 150, 230)), (0, (250, 170, 120)), (7, (120, 190, 220))):
                c.circle(x, y, 3.6, fill=col)
        elif kind == "hl":
            c.path(f"M -10,{y - 12} Q 10,{y - 14} 12,{y + 2} Q 12,{y + 12} 4,{y + 14} "
                   f"Q 8,{y + 4} 0,{y - 2} Q -8,{y - 6} -10,{y - 12} Z", fill=(240, 190, 90),
                   stroke=(190, 140, 40), sw=2)
            c.path(f"M -4,{y - 10} Q 8,{y - 8} 8,{y + 6}", stroke=(255, 120, 170), sw=3.5)
            c.poly([(x - 9, y + yy) for x, yy in ((-5, -5), (-3.5, -1.5), (0, 0), (-3.5, 1.5),
                                                   (-5, 5), (-6.5, 1.5), (-10, 0), (-6.5, -1.5))],
                   fill=(255, 255, 255), stroke=(230, 170, 60), sw=1)
        elif kind == "skintone":
            for x, col in ((-8, (255, 228, 210)), (0, (236, 176, 130)), (8, (186, 110, 70))):
                c.circle(x, y + (2 if x else -3), 7.5, fill=col, stroke=shade(col, 0.7), sw=1.8)
    return draw


def tab_buttons(reg, c):
    hair_ct, skin_ct = tint_ct(doll.HAIR_TINT), tint_ct(doll.SKIN_TINT)
    icons = {
        "hair": look_icon(reg, [(doll.LOOKS["hair", 2], hair_ct), ("doll_head", skin_ct),
                                (doll.LOOKS["bang", 2], hair_ct)], 28, 26, dy_=-7),
        "lips": look_icon(reg, [(doll.LOOKS["lips", 2], tint_ct(doll.LIP_TINT)),
                                (doll.LOOKS["teeth", 2], None)], 24, 18, dy_=-7),
        "tops": look_icon(reg, [(doll.LOOKS["tops", 1], None)], 28, 24, dy_=-7),
        "bottoms": look_icon(reg, [(doll.LOOKS["bottoms", 2], None)], 26, 26, dy_=-7),
        "shoes": look_icon(reg, [(doll.LOOKS["shoes", 6], None)], 30, 22, dy_=-7),
        "socks": look_icon(reg, [(doll.LOOKS["socks", 2], None)], 26, 26, dy_=-7),
        "dress": look_icon(reg, [(doll.LOOKS["tops", 12], None)], 26, 26, dy_=-7),
        "extra": look_icon(reg, [(doll.LOOKS["extra", 4], None)], 28, 22, dy_=-7),
    }
    for word in ("eye", "eyeshadow", "hl", "skintone"):
        icons[word] = drawn_icon(word)
    for i, (word, label) in enumerate(TABS):
        col = TAB_COLOURS[i % 3]
        sid = button(reg, f"tab_{word}", 54, 48, col, label=label, label_size=10,
                     icon=icons[word], label_dy=15)
        x = AREA_X0 + 27 + (i % 6) * 57.4
        y = 33 + (i // 6) * 52
        c.use(sid, f"{word}_bt", x, y)


def hair_group(reg, p):
    p.group = "hair"
    hair_ct = tint_ct(doll.HAIR_TINT)
    skin_ct = tint_ct(doll.SKIN_TINT)
    for n, (x, y) in enumerate(grid(6, 6, AREA_X0 + 1, AREA_Y0, 57, 0), 1):
        sid = item_symbol(reg, f"item_bang{n:02}", 54, 54,
                          [("doll_head", skin_ct), (doll.LOOKS["bang", n], hair_ct)])
        p.place(sid, f"bang{n:02}", x, y, True)
    for n, (x, y) in enumerate(grid(6, 6, AREA_X0 + 1, AREA_Y0 + 60, 57, 0), 1):
        sid = item_symbol(reg, f"item_hair{n:02}", 54, 54,
                          [(doll.LOOKS["hair", n], hair_ct), ("doll_head", skin_ct)])
        p.place(sid, f"hair{n:02}", x, y, True)
    for n, (x, y) in enumerate(centred_grid(32, 7, AREA_Y0 + 148, 48.5, 48), 1):
        colour = doll.drawn_colour(doll.HAIR_FILL, HAIR_COLOURS[n - 1])
        sid = swatch_button(reg, f"swatch_hair_{n:02}", colour)
        p.place(sid, f"hair_color_{n:02}", x + 24, y + 24, True)


ACCENT_RED = (230, 80, 120)


def shifted(draw, dx):
    """An icon drawer moved sideways: draws into a canvas whose shapes are offset by dx."""
    def out(c, dy):
        class Shift:
            def __getattr__(self, name):
                return getattr(c, name)

            def path(self, d, **st):
                c.path(shift_d(d, dx), **st)

            def circle(self, cx, cy, r, **st):
                c.circle(cx + dx, cy, r, **st)

            def rect(self, x, y, w, h, rx=0, **st):
                c.rect(x + dx, y, w, h, rx, **st)

            def line(self, x1, y1, x2, y2, stroke, sw=2.5, op=None):
                c.line(x1 + dx, y1, x2 + dx, y2, stroke, sw, op)

            def poly(self, pts, **st):
                c.poly([(x + dx, y) for x, y in pts], **st)
        draw(Shift(), dy)
    return out


def shift_d(d, dx):
    out = []
    for tok in d.split():
        if "," in tok:
            x, y = tok.split(",")
            out.append(f"{float(x) + dx:g},{y}")
        else:
            out.append(tok)
    return " ".join(out)


def hl_group(reg, p):
    p.group = "hl"
    for n, (x, y) in enumerate(centred_grid(17, 6, AREA_Y0 + 6, 56, 56), 1):
        colour = doll.drawn_colour(doll.HIGHLIGHT_GREY, HIGHLIGHT_COLOURS[n - 1])
        sid = swatch_button(reg, f"swatch_highlight_{n:02}", colour, r=22)
        p.place(sid, f"hl_color_{n:02}", x + 28, y + 28, False)
    streak = drawn_icon("hl")

    def no_streak(c, dy):
        streak(c, dy + 6)
        c.line(-14, dy - 14, 14, dy + 14, ACCENT_RED, sw=4)

    def with_streak(c, dy):
        streak(c, dy + 6)

    remove = button(reg, "btn_remove_highlights", 156, 56, (214, 198, 246), label="No streaks",
                    label_size=16, icon=shifted(no_streak, -52), label_dx=18)
    add = button(reg, "btn_add_highlights", 156, 56, (255, 200, 222), label="Add streaks",
                 label_size=16, icon=shifted(with_streak, -52), label_dx=18)
    p.place(remove, "delete_hl_bt", AREA_X0 + 86, AREA_Y0 + 212, False)
    p.place(add, "add_hl_bt", AREA_X1 - 86, AREA_Y0 + 212, False)


def eye_group(reg, p):
    p.group = "eye"
    cells = centred_grid(9, 3, AREA_Y0 + 6, 112, 96)
    marks = []
    for n, (x, y) in enumerate(cells, 1):
        colour = doll.drawn_colour(doll.IRIS_FILL, EYE_COLOURS[n - 1])
        sid = swatch_button(reg, f"swatch_eye_{n:02}", colour)
        p.place(sid, f"eye_color_{n:02}", x + 28, y + 44, False)
        mark = reg.symbol(f"mark_eye_{n:02}")
        m = mark.state()
        m.ellipse(0, 0, 21, 17, fill=(255, 255, 255), stroke=doll.EYE_LINE, sw=2)
        m.circle(0, 1, 12, fill=colour, stroke=shade(colour, 0.6), sw=2)
        marks.append((mark.id, x + 80, y + 44))
    for n, (sid, x, y) in enumerate(marks, 1):
        p.place(sid, f"eye{n:02}", x, y, False)
    pupil = reg.symbol("mark_pupil")
    m = pupil.state()
    m.circle(0, 1.5, 6, fill=(34, 22, 34))
    m.circle(-4, -4, 3.2, fill=(255, 255, 255))
    m.circle(4, 6, 1.6, fill=(255, 255, 255))
    for n, (_, x, y) in enumerate(marks, 1):
        p.place("mark_pupil", f"pupila{n:02}", x, y, False)


def eyeshadow_group(reg, p):
    p.group = "eyeshadow"
    case = reg.symbol("mark_case")
    m = case.state()
    body = (236, 206, 232)
    m.rect(-48, -44, 96, 24, rx=10, fill=light(body, 0.4), stroke=shade(body, 0.7), sw=2.5)
    m.rect(-48, -24, 96, 66, rx=12, fill=body, stroke=shade(body, 0.7), sw=2.5)
    m.circle(0, 9, 30, fill=shade(body, 0.8))
    cells = centred_grid(9, 3, AREA_Y0 + 6, 112, 104)
    skin = doll.drawn_colour(doll.SKIN_FILL, doll.SKIN_TINT)
    for n, (x, y) in enumerate(cells, 1):
        p.place("mark_case", f"case{n:02}", x + 56, y + 52, False)
    for n, (x, y) in enumerate(cells, 1):
        shown = doll.drawn_colour(doll.SHADOW_GREY, SHADOW_COLOURS[n - 1])
        colour = tuple(round(doll.SHADOW_ALPHA * a + (1 - doll.SHADOW_ALPHA) * b)
                       for a, b in zip(shown, skin))
        sw = reg.symbol(f"swatch_shadow_{n:02}")
        s = sw.state()
        s.circle(0, 0, 26, fill=colour, stroke=shade(colour, 0.75), sw=2.5)
        s.ellipse(-9, -10, 8, 5, fill=(255, 255, 255), op=0.4)
        p.place(sw.id, f"eyeshadow{n:02}", x + 56, y + 61, False)


def lips_group(reg, p):
    p.group = "lips"
    lip_ct = tint_ct(doll.LIP_TINT)
    skin = doll.drawn_colour(doll.SKIN_FILL, doll.SKIN_TINT)
    cells = grid(3, 3, AREA_X0 + 6, AREA_Y0 + 6, 112, 0) + grid(2, 2, AREA_X0 + 62, AREA_Y0 + 100, 112, 0)
    for n, (x, y) in enumerate(cells, 1):
        sid = f"swatch_lips_{n:02}"
        s = reg.symbol(sid)
        c = s.state()
        c.rect(0, 0, 104, 84, rx=14, fill=light(skin, 0.7), stroke=CARD_LINE, sw=2)
        box = Box()
        box.union(reg.get(doll.LOOKS["lips", n]).bbox())
        k = 3
        tx, ty = 52 - box.cx * k, 42 - box.cy * k
        c.use(doll.LOOKS["lips", n], "lips", tx, ty, k, color=lip_ct)
        c.use(doll.LOOKS["teeth", n], "teeth", tx, ty, k)
        p.place(sid, f"lips{n:02}", x, y, False)


def garment_groups(reg, p):
    for category, count in GARMENTS:
        p.group = category
        for n, (x, y) in enumerate(centred_grid(count, 5, AREA_Y0 + 4, 64, 64), 1):
            style, tint = item_style_and_tint(category, n)
            ct = tint_ct(tint) if tint != (0, 0, 0) else None
            sid = item_symbol(reg, f"item_{category}{n:02}", 60, 60,
                              [(garment_look(category, style), ct)])
            p.place(sid, f"{category}{n:02}", x, y, False)


def skin_group(reg, p):
    p.group = "skintone"
    cells = grid(4, 4, AREA_X0 + 3, AREA_Y0 + 8, 85, 0) + grid(3, 3, AREA_X0 + 45, AREA_Y0 + 96, 85, 0)
    for n, (x, y) in enumerate(cells, 1):
        colour = doll.drawn_colour(doll.SKIN_FILL, SKIN_COLOURS[n - 1])
        s = reg.symbol(f"swatch_skin_{n:02}")
        c = s.state()
        c.circle(0, 4, 36, fill=shade(colour, 0.6), op=0.3)
        c.circle(0, 0, 36, fill=colour, stroke=shade(colour, 0.7), sw=3)
        c.ellipse(-12, -14, 10, 6.5, fill=(255, 255, 255), op=0.4)
        p.place(s.id, f"skin{n:02}", x + 40, y + 40, False)


def extra_group(reg, p):
    p.group = "extra"
    for n, (x, y) in enumerate(centred_grid(6, 3, AREA_Y0 + 4, 112, 88), 1):
        looks = [(doll.LOOKS["extra", n], None)]
        if n == 2:  # earrings read best on an ear: show them beside the head
            hair = tint_ct(doll.HAIR_TINT)
            looks[:0] = [(doll.LOOKS["hair", 4], hair), ("doll_head", tint_ct(doll.SKIN_TINT)),
                         ("icon_doll_eyes", None), (doll.LOOKS["bang", 5], hair)]
        sid = item_symbol(reg, f"item_extra{n:02}", 104, 80, looks)
        p.place(sid, f"extra{n:02}", x + 4, y, False)
    cells = centred_grid(6, 6, AREA_Y0 + 196, 56, 0)
    # The rings lie under their buttons, so that the whole button takes the press.
    ring = reg.symbol("mark_ring")
    ring.state().circle(0, 0, 25.5, stroke=(226, 186, 96), sw=4)
    for n, (x, y) in enumerate(cells, 1):
        p.place("mark_ring", f"c_button{n:02}", x + 28, y + 30, False)
    for n, (x, y) in enumerate(cells, 1):
        colour = offset(doll.ACCESSORY, ACCESSORY_COLOURS[n - 1])
        sid = swatch_button(reg, f"swatch_accessory_{n:02}", colour)
        p.place(sid, f"c_button{n:02}_bt", x + 28, y + 30, False)


def build(reg):
    panel = reg.symbol("main_menu_88")
    c = panel.state()
    c.rect(PANEL_X0, 4, PANEL_X1 - PANEL_X0, 592, rx=18, fill=CREAM, stroke=(236, 206, 176), sw=3)
    c.line(PANEL_X0 + 12, 116, PANEL_X1 - 12, 116, (236, 206, 176), sw=2.5)
    tab_buttons(reg, c)
    p = Panel(c)
    hair_group(reg, p)
    hl_group(reg, p)
    eye_group(reg, p)
    eyeshadow_group(reg, p)
    lips_group(reg, p)
    garment_groups(reg, p)
    skin_group(reg, p)
    extra_group(reg, p)
    if p.members != 278:
        raise AssertionError(f"the panel holds {p.members} group members, not 278")

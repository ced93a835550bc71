"""The wardrobe panel (main_menu_88): twelve tabs, and every group laid out in one shared area.

Items show the very look that they put on the doll, scaled down, with their own Tint; swatches
show the colour their Tint gives on the doll's drawn layer. Members of every group but the hair
group start hidden, as the panel's start-up leaves them."""

import doll
import facts
from svgkit import FONTS, Box, grey, hexc, light, map_points, offset, shade, tint_ct
from ui import PLUM, CREAM, button

PANEL_X0, PANEL_X1 = 352, 798

# The stage is stretched on a phone held landscape: a unit is about 1.1 CSS pixels across but
# only 0.61 down on an 844 x 390 phone. A finger needs 44 CSS pixels, so every control is at
# least 73 units tall and 46 wide, and every label is 21-unit type (capitals 12 CSS pixels).
TAB_H, TAB_Y = 74, (4, 80)
LABEL = 21
AREA_X0, AREA_X1, AREA_Y0, AREA_Y1 = 356, 794, 158, 596
AREA_W, AREA_H = AREA_X1 - AREA_X0, AREA_Y1 - AREA_Y0
MIN_W, MIN_H = 46, 73


def block(count, cols, y0=AREA_Y0, y1=AREA_Y1):
    """Cells (x, y, w, h) of `count` controls, `cols` to a row, filling the area's width between
    y0 and y1; a short last row is centred. Each cell is its control's whole hit area."""
    rows = -(-count // cols)
    w, h = AREA_W / cols, (y1 - y0) / rows
    if w < MIN_W or h < MIN_H:
        raise AssertionError(f"{count} cells of {w:.1f} x {h:.1f} are too small for a finger")
    out = []
    for i in range(count):
        row, col = divmod(i, cols)
        in_row = min(cols, count - row * cols)
        x = AREA_X0 + (cols - in_row) * w / 2 + col * w
        out.append((round(x, 2), round(y0 + row * h, 2), round(w, 2), round(h, 2)))
    return out


CARD = (236, 224, 246)  # a lilac slot, so that white variants keep their edge
CARD_LINE = (214, 192, 232)
SLOT = (234, 222, 246)  # lilac, so that the white variants keep their edge
SLOT_LINE = (212, 192, 232)

TABS = [("hair", "Hair"), ("hl", "Streaks"), ("eye", "Eyes"), ("eyeshadow", "Shadow"),
        ("lips", "Lips"), ("tops", "Tops"), ("bottoms", "Pants"), ("shoes", "Shoes"),
        ("socks", "Socks"), ("dress", "Dress"), ("extra", "Extras"), ("skintone", "Skin")]
TAB_COLOURS = [(255, 200, 222), (214, 198, 246), (184, 232, 210)]

# The game's own tables (one source): each swatch shows the colour its row gives the layer.
HAIR_COLOURS = facts.swatch_tints("hairColours")
HIGHLIGHT_COLOURS = facts.swatch_tints("highlightColours")
EYE_COLOURS = facts.swatch_tints("eyeColours")
SHADOW_COLOURS = facts.swatch_tints("eyeshadows")
ACCESSORY_COLOURS = facts.swatch_tints("accessoryColours")
SKIN_COLOURS = facts.swatch_tints("skinTones")
COLOUR_CYCLE = facts.colour_cycle()
TINT_EXCEPTIONS = facts.colour_exceptions()
GARMENTS = facts.garments()
STYLE_BLOCK = facts.style_block()


def item_style_and_tint(category, n):
    style = (n + STYLE_BLOCK - 1) // STYLE_BLOCK
    tint = TINT_EXCEPTIONS.get((category, n), COLOUR_CYCLE[n - STYLE_BLOCK * (style - 1) - 1])
    return style, tint


def garment_look(category, style):
    if category == "dress":
        return doll.LOOKS["tops", facts.first_dress_state() - 1 + style]
    return doll.LOOKS[category, style]


def fit(c, box, x, y, w, h, margin=3):
    """Scale and offset that fit a look's box into the cell (x, y, w, h)."""
    s = min((w - 2 * margin) / box.w, (h - 2 * margin) / box.h)
    return x + w / 2 - box.cx * s, y + h / 2 - box.cy * s, s


def hit_area(c, w, h):
    """A clear shape over the whole slot: a press anywhere in it takes the control, and the
    control's box (what the drop test and the size check measure) is the slot."""
    c.rect(0, 0, w, h, fill=(0, 0, 0), fop=0)


def item_symbol(reg, sid, w, h, looks, margin=3):
    """A draggable item: looks [(symbol, colour transform)] fitted together into its slot, over
    a clear hit area; the slot's frame is the panel's."""
    s = reg.symbol(sid)
    c = s.state()
    hit_area(c, w, h)
    box = Box()
    for look, _ in looks:
        box.union(reg.get(look).bbox())
    tx, ty, k = fit(c, box, 0, 0, w, h, margin)
    for look, ct in looks:
        c.use(look, "look", tx, ty, k, color=ct)
    return sid


def swatch_button(reg, sid, colour, w, h, r=21, card=None, window=None, at=(0.0, 0.0)):
    """A colour button w x h (its hit area), its origin at the centre. card: a rounded card
    under the colour, inset from the cell (window: a round hole in it at (x, y, r) where a view
    below shows through)."""
    line = shade(colour, 0.62) if sum(colour) > 90 else (110, 100, 120)
    cell_w, cell_h = w, h

    def face(c, dy, cx=0.0, cy=0.0):
        w, h = cell_w - 6, cell_h - 6
        if card:
            d = (f"M {-w / 2 + 14:g},{-h / 2 + dy:g} L {w / 2 - 14:g},{-h / 2 + dy:g} "
                 f"Q {w / 2:g},{-h / 2 + dy:g} {w / 2:g},{-h / 2 + 14 + dy:g} "
                 f"L {w / 2:g},{h / 2 - 14 + dy:g} Q {w / 2:g},{h / 2 + dy:g} {w / 2 - 14:g},{h / 2 + dy:g} "
                 f"L {-w / 2 + 14:g},{h / 2 + dy:g} Q {-w / 2:g},{h / 2 + dy:g} {-w / 2:g},{h / 2 - 14 + dy:g} "
                 f"L {-w / 2:g},{-h / 2 + 14 + dy:g} Q {-w / 2:g},{-h / 2 + dy:g} {-w / 2 + 14:g},{-h / 2 + dy:g} Z")
            if window:
                x, y, wr = window
                d += (f" M {x - wr:g},{y + dy:g} C {x - wr:g},{y - wr * 0.55 + dy:g} {x - wr * 0.55:g},{y - wr + dy:g} {x:g},{y - wr + dy:g}"
                      f" C {x + wr * 0.55:g},{y - wr + dy:g} {x + wr:g},{y - wr * 0.55 + dy:g} {x + wr:g},{y + dy:g}"
                      f" C {x + wr:g},{y + wr * 0.55 + dy:g} {x + wr * 0.55:g},{y + wr + dy:g} {x:g},{y + wr + dy:g}"
                      f" C {x - wr * 0.55:g},{y + wr + dy:g} {x - wr:g},{y + wr * 0.55 + dy:g} {x - wr:g},{y + dy:g} Z")
            c.path(d, fill=card, stroke=CARD_LINE, sw=2, rule="evenodd")
        c.circle(cx, cy + 3, r, fill=shade(colour, 0.6), op=0.3)
        c.circle(cx, cy + dy, r, fill=colour, stroke=line, sw=2.5)
        c.circle(cx - r * 0.35, cy + dy - r * 0.35, r * 0.25, fill=(255, 255, 255), op=0.5)

    s = reg.symbol(sid, "button")
    for name, dy in (("rest", 0), ("press", 2)):
        c = s.look(name)
        c.rect(-w / 2, -h / 2, w, h, fill=(0, 0, 0), fop=0)
        face(c, dy, *at)
    s.look("hit").rect(-w / 2, -h / 2, w, h, fill=(0, 0, 0), fop=0)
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


def drawn_icon(kind, k=1.0):
    """A drawn tab icon about (0, dy), k times its base size."""
    line = (110, 60, 100)

    def draw_scaled(c, dy):
        draw(scaled(c, k), dy / k)

    def draw(c, dy):
        y = dy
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
    return draw_scaled


def tab_button(reg, sid, colour, label, icon, w):
    """A tab w x TAB_H: an icon over its label, on a pastel face."""
    h = TAB_H
    line = shade(colour, 0.68)
    s = reg.symbol(sid, "button")
    for name, dy in (("rest", 0), ("press", 2)):
        c = s.look(name)
        c.rect(-w / 2, -h / 2 + 3, w, h - 3, rx=14, fill=shade(colour, 0.5), op=0.3)
        c.rect(-w / 2, -h / 2 + dy, w, h - 3, rx=14, fill=colour, stroke=line, sw=2.5)
        c.rect(-w / 2 + 6, -h / 2 + dy + 4, w - 12, 12, rx=6, fill=light(colour, 0.45), op=0.7)
        icon(c, dy - 13)
        c.text(0, dy + h / 2 - 11, label, LABEL, PLUM)
    s.look("hit").rect(-w / 2, -h / 2, w, h, rx=14, fill=(0, 0, 0), fop=0)
    return sid


def face_looks(hair_n, bang_n):
    """A small head with a face, for the hairstyle and fringe thumbnails."""
    hair, skin = tint_ct(doll.HAIR_TINT), tint_ct(doll.SKIN_TINT)
    looks = [(doll.LOOKS["hair", hair_n], hair)] if hair_n else []
    looks += [("doll_head", skin), ("icon_doll_eyes", None),
              (doll.LOOKS["lips", 1], tint_ct(doll.LIP_TINT)), (doll.LOOKS["teeth", 1], None)]
    if bang_n:
        looks.append((doll.LOOKS["bang", bang_n], hair))
    return looks


ICON_W, ICON_H = 42, 34  # a tab's icon fits this box above its label


def tab_buttons(reg, c):
    looks = {
        "hair": face_looks(2, 2),
        "lips": [(doll.LOOKS["lips", 2], tint_ct(doll.LIP_TINT)), (doll.LOOKS["teeth", 2], None)],
        "tops": [(doll.LOOKS["tops", 1], None)],
        "bottoms": [(doll.LOOKS["bottoms", 2], None)],
        "shoes": [(doll.LOOKS["shoes", 2], None)],
        "socks": [("icon_sock", None)],
        "dress": [(doll.LOOKS["tops", 12], None)],
        "extra": [(doll.LOOKS["extra", 4], None)],
    }
    icons = {word: look_icon(reg, l, ICON_W, ICON_H) for word, l in looks.items()}
    # drawn icons, scaled to the same box: (their own width and height, their centre's x)
    for word, (w, h, cx) in {"eye": (28, 26, 0), "eyeshadow": (28, 20, 0), "hl": (31, 28, -3.5),
                             "skintone": (31, 20, 0)}.items():
        icons[word] = shifted(drawn_icon(word, min(ICON_W / w, ICON_H / h)),
                              -cx * min(ICON_W / w, ICON_H / h))
    gap = 3
    for row in range(2):
        tabs = TABS[row * 6:row * 6 + 6]
        widths = [FONTS["bold"].width(label, LABEL) for _, label in tabs]
        pad = (AREA_W - gap * (len(tabs) - 1) - sum(widths)) / len(tabs)
        x = AREA_X0
        for i, ((word, label), lw) in enumerate(zip(tabs, widths)):
            w = round(lw + pad, 1)
            sid = tab_button(reg, f"tab_{word}", TAB_COLOURS[(row * 6 + i) % 3], label,
                             icons[word], w)
            c.use(sid, f"{word}_bt", round(x + w / 2, 2), TAB_Y[row] + TAB_H / 2)
            x += w + gap


def hair_group(reg, p):
    p.group = "hair"
    bangs = block(facts.item_count("bang"), 6, AREA_Y0, AREA_Y0 + 73)
    hairs = block(facts.item_count("hair"), 6, AREA_Y0 + 73, AREA_Y0 + 146)
    # The swatches lie below the items, so that an item dragged across them still takes its
    # release: a release on a swatch would leave the item stuck to the finger.
    for n, (x, y, w, h) in enumerate(block(len(HAIR_COLOURS), 8, AREA_Y0 + 146), 1):
        colour = doll.drawn_colour(doll.HAIR_FILL, HAIR_COLOURS[n - 1])
        sid = swatch_button(reg, f"swatch_hair_{n:02}", colour, w, h, r=22)
        p.place(sid, f"hair_color_{n:02}", x + w / 2, y + h / 2, True)
    for n, (x, y, w, h) in enumerate(bangs, 1):
        sid = item_symbol(reg, f"item_bang{n:02}", w, h, face_looks(0, n), margin=4)
        p.place(sid, f"bang{n:02}", x, y, True)
    for n, (x, y, w, h) in enumerate(hairs, 1):
        sid = item_symbol(reg, f"item_hair{n:02}", w, h, face_looks(n, 1), margin=3)
        p.place(sid, f"hair{n:02}", x, y, True)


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


def scaled(c, k):
    """A canvas proxy that scales every coordinate by k about the origin."""
    class Scale:
        def __getattr__(self, name):
            return getattr(c, name)

        def path(self, d, **st):
            st = dict(st)
            if "sw" in st:
                st["sw"] = st["sw"] * k
            c.path(map_points(d, lambda x, y: (x * k, y * k)), **st)

        def circle(self, cx, cy, r, **st):
            c.circle(cx * k, cy * k, r * k, **st)

        def ellipse(self, cx, cy, rx, ry, **st):
            c.ellipse(cx * k, cy * k, rx * k, ry * k, **st)

        def rect(self, x, y, w, h, rx=0, **st):
            c.rect(x * k, y * k, w * k, h * k, rx * k, **st)

        def line(self, x1, y1, x2, y2, stroke, sw=2.5, op=None):
            c.line(x1 * k, y1 * k, x2 * k, y2 * k, stroke, sw * k, op)

        def poly(self, pts, **st):
            c.poly([(x * k, y * k) for x, y in pts], **st)
    return Scale()


def shift_d(d, dx):
    return map_points(d, lambda x, y: (x + dx, y))


def hl_group(reg, p):
    p.group = "hl"
    buttons_y1 = AREA_Y0 + AREA_H / 4
    for n, (x, y, w, h) in enumerate(block(len(HIGHLIGHT_COLOURS), 6, buttons_y1), 1):
        colour = doll.drawn_colour(doll.HIGHLIGHT_GREY, HIGHLIGHT_COLOURS[n - 1])
        sid = swatch_button(reg, f"swatch_highlight_{n:02}", colour, w, h, r=15, card=CARD,
                            at=(0, -26))
        s = reg.get(sid)
        for look, dy in (("rest", 0), ("press", 2)):
            # a lock of hair with the streak down it, in the swatch's colour
            c = s.looks[look]
            blonde = doll.drawn_colour(doll.HAIR_FILL, doll.HAIR_TINT)
            lock = f"M 4,{dy - 6} Q 24,{dy + 16} 2,{dy + 44}"
            c.path(map_points(doll.strand(lock, 26), lambda x, y: (x - 6, y)), fill=blonde,
                   stroke=shade(blonde, 0.6), sw=2)
            c.path(map_points(doll.strand(lock, 9), lambda x, y: (x - 4, y)), fill=colour,
                   stroke=shade(colour, 0.6), sw=1.2)
        p.place(sid, f"hl_color_{n:02}", x + w / 2, y + h / 2, False)
    streak = drawn_icon("hl", 1.6)

    def no_streak(c, dy):
        streak(c, dy - 12)
        c.line(-18, dy - 34, 18, dy + 2, ACCENT_RED, sw=5)

    def with_streak(c, dy):
        streak(c, dy - 12)

    (x0, y0, bw, bh), (x1, y1, _, _) = block(2, 2, AREA_Y0, buttons_y1)
    remove = button(reg, "btn_remove_highlights", bw - 6, bh - 6, (214, 198, 246),
                    label="No streaks", label_size=LABEL, icon=no_streak, label_dy=30)
    add = button(reg, "btn_add_highlights", bw - 6, bh - 6, (255, 200, 222), label="Add streaks",
                 label_size=LABEL, icon=with_streak, label_dy=30)
    p.place(remove, "delete_hl_bt", x0 + bw / 2, y0 + bh / 2, False)
    p.place(add, "add_hl_bt", x1 + bw / 2, y1 + bh / 2, False)


def eye_group(reg, p):
    p.group = "eye"
    cells = block(len(EYE_COLOURS), 3)
    marks, buttons = [], []
    for n, (x, y, w, h) in enumerate(cells, 1):
        colour = doll.drawn_colour(doll.IRIS_FILL, EYE_COLOURS[n - 1])
        # the eye mark shows through a window on the right half of the button
        sid = swatch_button(reg, f"swatch_eye_{n:02}", colour, w, h, r=22, card=CARD,
                            window=(30, 0, 27), at=(-34, 0))
        buttons.append((sid, x + w / 2, y + h / 2))
        mark = reg.symbol(f"mark_eye_{n:02}")
        m = mark.state()
        m.circle(0, 0, 27, fill=(255, 250, 252))
        m.ellipse(0, 0, 23, 18, fill=(255, 255, 255), stroke=doll.EYE_LINE, sw=2.5)
        m.circle(0, 1, 13, fill=colour, stroke=shade(colour, 0.6), sw=2)
        marks.append((mark.id, x + w / 2 + 30, y + h / 2))
    pupil = reg.symbol("mark_pupil")
    m = pupil.state()
    m.circle(0, 1.5, 6.5, fill=(34, 22, 34))
    m.circle(-4, -4, 3.4, fill=(255, 255, 255))
    m.circle(4, 6, 1.7, fill=(255, 255, 255))
    # the buttons take the presses: they lie above the marks, which show through their windows
    for n, (sid, x, y) in enumerate(marks, 1):
        p.place(sid, f"eye{n:02}", x, y, False)
    for n, (_, x, y) in enumerate(marks, 1):
        p.place("mark_pupil", f"pupila{n:02}", x, y, False)
    for n, (sid, x, y) in enumerate(buttons, 1):
        p.place(sid, f"eye_color_{n:02}", x, y, False)


def eyeshadow_group(reg, p):
    p.group = "eyeshadow"
    case = reg.symbol("mark_case")
    m = case.state()
    body = (236, 206, 232)
    m.rect(-56, -54, 112, 26, rx=12, fill=light(body, 0.4), stroke=shade(body, 0.7), sw=2.5)
    m.rect(-56, -30, 112, 84, rx=14, fill=body, stroke=shade(body, 0.7), sw=2.5)
    m.circle(0, 12, 36, fill=shade(body, 0.8))
    cells = block(len(SHADOW_COLOURS), 3)
    skin = doll.drawn_colour(doll.SKIN_FILL, doll.SKIN_TINT)
    for n, (x, y, w, h) in enumerate(cells, 1):
        p.place("mark_case", f"case{n:02}", x + w / 2, y + h / 2, False)
    for n, (x, y, w, h) in enumerate(cells, 1):
        shown = doll.drawn_colour(doll.SHADOW_GREY, SHADOW_COLOURS[n - 1])
        colour = tuple(round(doll.SHADOW_ALPHA * a + (1 - doll.SHADOW_ALPHA) * b)
                       for a, b in zip(shown, skin))
        sw = reg.symbol(f"swatch_shadow_{n:02}")
        s = sw.state()
        s.rect(-w / 2, -h / 2, w, h, fill=(0, 0, 0), fop=0)  # the whole cell takes the press
        s.circle(0, 12, 31, fill=colour, stroke=shade(colour, 0.75), sw=2.5)
        s.ellipse(-10, 1, 9, 5.5, fill=(255, 255, 255), op=0.4)
        p.place(sw.id, f"eyeshadow{n:02}", x + w / 2, y + h / 2, False)


def lips_group(reg, p):
    p.group = "lips"
    lip_ct = tint_ct(doll.LIP_TINT)
    skin = doll.drawn_colour(doll.SKIN_FILL, doll.SKIN_TINT)
    for n, (x, y, w, h) in enumerate(block(facts.swatch_count("lipStyles"), 3), 1):
        sid = f"swatch_lips_{n:02}"
        s = reg.symbol(sid)
        c = s.state()
        c.rect(0, 0, w, h, fill=(0, 0, 0), fop=0)
        c.rect(3, 3, w - 6, h - 6, rx=16, fill=light(skin, 0.7), stroke=CARD_LINE, sw=2)
        box = Box()
        box.union(reg.get(doll.LOOKS["lips", n]).bbox())
        box.union(reg.get(doll.LOOKS["teeth", n]).bbox())
        tx, ty, k = fit(c, box, 0, 0, w, h, margin=22)
        k = min(k, 4.2)
        tx, ty = w / 2 - box.cx * k, h / 2 - box.cy * k
        c.use(doll.LOOKS["lips", n], "lips", tx, ty, k, color=lip_ct)
        c.use(doll.LOOKS["teeth", n], "teeth", tx, ty, k)
        p.place(sid, f"lips{n:02}", x, y, False)


def garment_groups(reg, p):
    for category, count in GARMENTS:
        p.group = category
        cells = block(count, 5 if category == "socks" else 6)
        for n, (x, y, w, h) in enumerate(cells, 1):
            style, tint = item_style_and_tint(category, n)
            ct = tint_ct(tint) if tint != (0, 0, 0) else None
            margin = 2 if category == "shoes" else 5
            sid = item_symbol(reg, f"item_{category}{n:02}", w, h,
                              [(garment_look(category, style), ct)], margin)
            p.place(sid, f"{category}{n:02}", x, y, False)


def skin_group(reg, p):
    p.group = "skintone"
    for n, (x, y, w, h) in enumerate(block(len(SKIN_COLOURS), 4), 1):
        colour = doll.drawn_colour(doll.SKIN_FILL, SKIN_COLOURS[n - 1])
        s = reg.symbol(f"swatch_skin_{n:02}")
        c = s.state()
        c.rect(-w / 2, -h / 2, w, h, fill=(0, 0, 0), fop=0)
        c.rect(-w / 2 + 3, -h / 2 + 3, w - 6, h - 6, rx=16, fill=CARD, stroke=CARD_LINE, sw=2)
        c.circle(0, 4, 44, fill=shade(colour, 0.6), op=0.3)
        c.circle(0, 0, 44, fill=colour, stroke=shade(colour, 0.7), sw=3)
        c.ellipse(-15, -17, 12, 7.5, fill=(255, 255, 255), op=0.4)
        p.place(s.id, f"skin{n:02}", x + w / 2, y + h / 2, False)


def extra_group(reg, p):
    p.group = "extra"
    mid = AREA_Y0 + AREA_H / 2
    cells = block(len(ACCESSORY_COLOURS), 3, mid)
    # The rings lie under their buttons and show through their windows, so that the whole
    # button takes the press.
    ring = reg.symbol("mark_ring")
    ring.state().circle(0, 0, 38, stroke=(226, 186, 96), sw=5)
    for n, (x, y, w, h) in enumerate(cells, 1):
        p.place("mark_ring", f"c_button{n:02}", x + w / 2, y + h / 2, False)
    for n, (x, y, w, h) in enumerate(cells, 1):
        colour = offset(doll.ACCESSORY, ACCESSORY_COLOURS[n - 1])
        sid = swatch_button(reg, f"swatch_accessory_{n:02}", colour, w, h, r=30, card=CARD,
                            window=(0, 0, 44))
        p.place(sid, f"c_button{n:02}_bt", x + w / 2, y + h / 2, False)
    # the items above the swatches, as in the hair group
    for n, (x, y, w, h) in enumerate(block(facts.item_count("extra"), 3, AREA_Y0, mid), 1):
        if n == 2:
            # the earrings sit an ear apart on the doll: the item shows the same drop, a pair
            # side by side, large enough to read
            s = reg.symbol("item_extra02")
            c = s.state()
            hit_area(c, w, h)
            k = (h - 24) / reg.get("look_earring").bbox().h
            for side in (-1, 1):
                c.use("look_earring", "look" if side < 0 else "look2", w / 2 + side * 22, 12,
                      k * side, k)
            sid = s.id
        else:
            sid = item_symbol(reg, f"item_extra{n:02}", w, h, [(doll.LOOKS["extra", n], None)],
                              margin=6)
        p.place(sid, f"extra{n:02}", x, y, False)


def sock_icon(reg):
    """One sock seen from the side, heel and toe in a second tone: it reads as a sock beside the
    shoe tab's pair of shoes."""
    base, patch = (120, 200, 236), (255, 170, 200)
    line = shade(base, 0.6)
    c = reg.symbol("icon_sock").state()
    c.path("M -8,-22 L 8,-22 L 8,4 Q 8,8 12,9 L 22,12 Q 30,15 28,22 Q 26,28 18,27 L -2,24 "
           "Q -10,23 -9,14 Z", fill=base, stroke=line, sw=2.5)
    c.path("M -9,14 Q -10,23 -2,24 L 2,24 Q -2,18 -8.5,9 Z", fill=patch)  # heel
    c.path("M 20,11 Q 30,15 28,22 Q 26,28 18,27 Q 22,20 20,11 Z", fill=patch)  # toe
    c.rect(-9.5, -25, 19, 9, rx=3, fill=light(base, 0.5), stroke=line, sw=2.5)  # ribbed cuff
    for x in (-4, 0, 4):
        c.line(x, -23, x, -18, line, sw=1.2)


def build(reg):
    sock_icon(reg)
    panel = reg.symbol("main_menu_88")
    c = panel.state()
    c.rect(PANEL_X0, 2, PANEL_X1 - PANEL_X0, 596, rx=18, fill=CREAM, stroke=(236, 206, 176), sw=3)
    # The tray is the frame of every group's grid: each group fills it, and a dragged item
    # leaves only its own spot on it.
    c.rect(AREA_X0, AREA_Y0, AREA_W, AREA_H, rx=14, fill=SLOT, stroke=SLOT_LINE, sw=2)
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

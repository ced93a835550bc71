"""The doll (body_mc_3 in scenario_1): its 22 layers, the looks of every state, logo_print.

Coordinates: the doll's origin is the top centre of the head; it stands about 460 units tall.
Tinted layers are drawn in dark greys and get their colour from their placement's colour
transform; garments are drawn in mid tones so that added colour offsets give pleasant variants.
Every look lives in a symbol of its own (look_*), so the repeated states of the wearable layers and
the wardrobe's thumbnails place the very same look."""

from svgkit import grey, light, offset, shade, tint_ct

HAIR_TINT = (200, 150, 50)
HIGHLIGHT_TINT = (255, 255, 153)
EYE_TINT = (125, 150, 0)
SKIN_TINT = (210, 150, 100)
LIP_TINT = (255, 150, 150)
SHADOW_TINT = (200, 200, 255)
SHADOW_ALPHA = 0.6

# Drawn greys of the tinted layers: fill, line, highlight.
T_FILL, T_LINE, T_LIGHT = 24, 0, 52
HIGHLIGHT_GREY = 40

WEARABLE_STATES = 100
EMPTY = 100

# The doll's position on the intro and the first dressing screen.
DOLL_X, DOLL_Y = 225, 120

WHITE = (255, 255, 255)
EYE_LINE = (74, 44, 50)


def drawn_colour(layer_grey, tint):
    """What a tinted layer's fill shows under a Tint (unit multipliers)."""
    return offset(grey(layer_grey), tint)


# ---- body geometry -------------------------------------------------------------------------

ARM_FROM, ARM_TO = (38, 140), (64, 240)
HIP_Y, ANKLE_Y = 240, 442
FOOT_Y = 450


def leg_outer(y):
    return 37 - 10 * (y - HIP_Y) / (ANKLE_Y - HIP_Y)


def leg_inner(y):
    return 3 + 8 * (y - HIP_Y) / (ANKLE_Y - HIP_Y)


def arm_at(f, side):
    return side * (ARM_FROM[0] + (ARM_TO[0] - ARM_FROM[0]) * f), ARM_FROM[1] + (ARM_TO[1] - ARM_FROM[1]) * f


SIDES = (-1, 1)


def mirror_path(right):
    """A closed path from a list of right-side points (x >= 0), mirrored through x = 0."""
    pts = right + [(-x, y) for x, y in reversed(right)]
    return "M " + " L ".join(f"{x:g},{y:g}" for x, y in pts) + " Z"


def head_shapes(c):
    for side in SIDES:
        c.ellipse(side * 50, 64, 8, 11, fill=grey(T_FILL), stroke=grey(T_LINE), sw=2.5)
    c.path("M 0,0 C 30,0 52,22 52,56 C 52,90 30,116 0,116 C -30,116 -52,90 -52,56 "
           "C -52,22 -30,0 0,0 Z", fill=grey(T_FILL), stroke=grey(T_LINE), sw=2.5)
    c.ellipse(-22, 26, 12, 7, fill=grey(T_LIGHT), op=0.5)


def skin_body_shapes(c):
    fill, line = grey(T_FILL), grey(T_LINE)
    for side in SIDES:
        x_o, x_i = leg_outer(HIP_Y - 4), leg_inner(HIP_Y - 4)
        c.path(f"M {side * x_o:g},236 L {side * 27},{ANKLE_Y} L {side * 11},{ANKLE_Y} "
               f"L {side * x_i:g},236 Z", fill=fill, stroke=line, sw=2.5)
        c.ellipse(side * 19, FOOT_Y, 13, 9, fill=fill, stroke=line, sw=2.5)
    c.rect(-9, 100, 18, 34, fill=fill, stroke=line, sw=2.5)
    c.rect(-7, 104, 14, 14, fill=grey(8), op=0.8)
    c.path("M -10,128 L -34,131 Q -42,134 -41,148 L -27,196 Q -36,214 -38,240 L 38,240 "
           "Q 36,214 27,196 L 41,148 Q 42,134 34,131 L 10,128 Z", fill=fill, stroke=line, sw=2.5)
    for side in SIDES:
        (x1, y1), (x2, y2) = arm_at(0, side), arm_at(1, side)
        c.line(x1, y1, x2, y2, line, sw=17)
        c.line(x1, y1, x2, y2, fill, sw=12)
        c.circle(side * 66, 248, 8.5, fill=fill, stroke=line, sw=2.5)


def eyes_shapes(c, iris, shadow):
    """The eyes container: whites, lids (eyeshadow), irises (eye01, eye02), pupils, lashes."""
    for side in SIDES:
        c.ellipse(side * 21, 64, 13, 15, fill=WHITE, stroke=EYE_LINE, sw=2)
    for i, side in enumerate(SIDES):
        c.use(shadow, f"eyeshadow0{i + 1}", side * 21, 64, color=tint_ct(SHADOW_TINT, SHADOW_ALPHA),
              visible=False)
    for i, side in enumerate(SIDES):
        c.use(iris, f"eye0{i + 1}", side * 21, 67, color=tint_ct(EYE_TINT))
    for side in SIDES:
        c.circle(side * 21, 68, 4.8, fill=(34, 22, 34))
        c.circle(side * 21 - 3.5, 62.5, 3, fill=WHITE)
        c.circle(side * 21 + 3.5, 71, 1.6, fill=WHITE)
        c.path(f"M {side * 35},60 Q {side * 21},44 {side * 7},58", stroke=EYE_LINE, sw=3)
        c.line(side * 34, 57, side * 39, 53, EYE_LINE, sw=2.5)


def iris_shapes(c):
    c.circle(0, 0, 9.5, fill=grey(T_FILL), stroke=grey(T_LINE), sw=2)
    c.circle(0, 3, 5, fill=grey(T_LIGHT), op=0.6)


def eyeshadow_shapes(c):
    c.path("M -17,-2 C -15,-27 15,-27 17,-2 C 10,-13 -10,-13 -17,-2 Z", fill=grey(20))


def eyebrow_shapes(c):
    for side in SIDES:
        c.path(f"M {side * 35},44 Q {side * 23},34 {side * 10},41", stroke=grey(6), sw=4.5)


def nose_shapes(c):
    c.path("M -3.5,83 Q 0,88 3.5,83", stroke=(196, 118, 100), sw=2.5)
    for side in SIDES:
        c.ellipse(side * 33, 87, 8, 5, fill=(255, 128, 150), op=0.4)


# ---- face looks: lips and teeth ------------------------------------------------------------

MOUTH_INSIDE = (150, 44, 66)
TONGUE = (236, 112, 132)

LIPS = [
    # open smile
    "M -14,94 Q 0,98 14,94 Q 12,108 0,109 Q -12,108 -14,94 Z",
    # big grin
    "M -19,92 Q 0,97 19,92 Q 15,113 0,113 Q -15,113 -19,92 Z",
    # closed smile
    "M -14,95 Q 0,103 14,95 Q 15,96 14,98 Q 0,109 -14,98 Q -15,96 -14,95 Z",
    # small o
    None,
    # cheeky smile
    "M -13,95 Q 0,99 15,93 Q 11,108 0,107 Q -10,107 -13,95 Z",
]


def lips_look(c, n):
    fill = grey(T_LINE)
    if LIPS[n - 1] is None:
        c.ellipse(0, 100, 8, 9, fill=fill)
        c.ellipse(-2, 104, 3, 1.6, fill=grey(T_LIGHT), op=0.7)
        return
    c.path(LIPS[n - 1], fill=fill)
    c.ellipse(-3, {1: 106, 2: 110, 3: 104, 5: 104.5}[n], 4, 1.5, fill=grey(T_LIGHT), op=0.7)


def teeth_look(c, n):
    if n == 1:
        c.path("M -11,96 Q 0,99.5 11,96 Q 9,104.5 0,105.5 Q -9,104.5 -11,96 Z", fill=MOUTH_INSIDE)
        c.path("M -10,96.5 Q 0,99.5 10,96.5 L 8.5,100 Q 0,102 -8.5,100 Z", fill=WHITE)
    elif n == 2:
        c.path("M -15.5,94.5 Q 0,99 15.5,94.5 Q 12,109.5 0,109.5 Q -12,109.5 -15.5,94.5 Z",
               fill=MOUTH_INSIDE)
        c.path("M -14.5,95 Q 0,99 14.5,95 L 13,99.5 Q 0,102.5 -13,99.5 Z", fill=WHITE)
        c.ellipse(0, 106, 7, 3, fill=TONGUE)
    elif n == 4:
        c.ellipse(0, 100.5, 4.2, 5.2, fill=MOUTH_INSIDE)
    elif n == 5:
        c.path("M -10,96.5 Q 0,99.5 12,95 Q 9,104.5 0,104.5 Q -8,104.5 -10,96.5 Z",
               fill=MOUTH_INSIDE)
        c.ellipse(4, 103, 4.5, 2.6, fill=TONGUE)
    # 3, the closed smile, shows no teeth.


# ---- hair, fringe and their highlights ------------------------------------------------------

def hair_look(c, n):
    fill, line = grey(T_FILL), grey(T_LINE)
    st = dict(fill=fill, stroke=line, sw=2.5)
    if n == 1:  # long and straight
        c.path("M -58,50 C -62,-14 62,-14 58,50 L 64,226 Q 32,238 0,230 Q -32,238 -64,226 Z", **st)
    elif n == 2:  # bob
        c.path("M -60,48 C -64,-14 64,-14 60,48 L 64,120 Q 46,132 30,122 L -30,122 "
               "Q -46,132 -64,120 Z", **st)
    elif n == 3:  # pigtails
        for side in SIDES:
            c.path(f"M {side * 50},36 Q {side * 96},58 {side * 86},142 Q {side * 82},176 "
                   f"{side * 66},154 Q {side * 62},108 {side * 46},62 Z", **st)
            c.circle(side * 54, 44, 7, **st)
        c.path("M -57,52 C -60,-12 60,-12 57,52 Q 30,70 0,70 Q -30,70 -57,52 Z", **st)
    elif n == 4:  # bun
        c.circle(0, -14, 25, **st)
        c.path("M -57,56 C -60,-12 60,-12 57,56 L 58,86 Q 50,96 44,84 L -44,84 "
               "Q -50,96 -58,86 Z", **st)
    elif n == 5:  # curls
        c.path("M -58,50 C -62,-14 62,-14 58,50 L 60,190 Q 0,204 -60,190 Z", **st)
        for side in SIDES:
            for x, y in ((62, 40), (66, 76), (66, 112), (64, 148), (58, 184), (36, 196)):
                c.circle(side * x, y, 15, **st)
    else:  # long braids
        c.path("M -59,50 C -62,-12 62,-12 59,50 L 60,100 L -60,100 Z", **st)
        for side in SIDES:
            for k in range(6):
                c.ellipse(side * (52 + k * 0.6), 110 + k * 21, 11, 12, **st)
            c.circle(side * 56, 238, 6, **st)


HAIR_STREAKS = {
    1: ["M -61,70 Q -64,140 -60,210", "M 61,70 Q 64,140 60,210"],
    2: ["M -60,60 Q -63,90 -60,116", "M 60,60 Q 63,90 60,116"],
    3: ["M -80,76 Q -88,110 -80,146", "M 80,76 Q 88,110 80,146"],
    4: ["M -14,-28 Q 0,-36 14,-28", "M -56,62 L -56,84", "M 56,62 L 56,84"],
    5: ["M -70,70 Q -76,76 -70,84", "M 70,106 Q 76,112 70,120", "M -66,142 Q -72,148 -66,156",
        "M 66,176 Q 72,182 66,190"],
    6: ["M -52,108 L -52,116", "M -53,150 L -53,158", "M -54,192 L -54,200", "M 52,108 L 52,116",
        "M 53,150 L 53,158", "M 54,192 L 54,200"],
}


def hair_hl_look(c, n):
    for d in HAIR_STREAKS[n]:
        c.path(d, stroke=grey(HIGHLIGHT_GREY), sw=5)


FRINGE_EDGE = {
    1: "L 47,58 Q 46,36 36,34 L -36,34 Q -46,36 -47,58",
    2: "L 47,58 Q 44,30 20,26 Q -10,24 -30,40 Q -40,48 -47,58",
    3: "L 47,58 Q 40,30 4,18 L -4,18 Q -40,30 -47,58",
    4: ("L 47,58 L 41,32 L 31,40 L 21,29 L 11,40 L 0,29 L -11,40 L -21,29 L -31,40 L -41,32 "
        "L -47,58"),
    5: "L 50,40 Q 30,20 0,20 Q -30,20 -50,40",
    6: ("L 47,58 Q 46,38 38,36 Q 32,25 24,36 Q 16,25 8,36 Q 0,25 -8,36 Q -16,25 -24,36 "
        "Q -32,25 -38,36 Q -46,38 -47,58"),
}
FRINGE_TOP = {5: "M -55,40 C -60,-16 60,-16 55,40 "}

FRINGE_STREAKS = {
    1: ["M -30,8 Q -38,16 -40,28", "M 26,6 Q 34,12 38,26"],
    2: ["M 10,6 Q -14,10 -30,30", "M 34,12 Q 40,20 42,34"],
    3: ["M -8,6 Q -26,14 -36,34", "M 8,6 Q 26,14 36,34"],
    4: ["M -24,8 L -30,24", "M 0,4 L 0,20", "M 24,8 L 30,24"],
    5: ["M -30,6 Q -40,12 -44,24", "M 30,6 Q 40,12 44,24"],
    6: ["M -28,6 Q -36,12 -38,22", "M 0,2 Q 8,4 14,8", "M 30,8 Q 38,14 40,24"],
}


def bang_look(c, n):
    top = FRINGE_TOP.get(n, "M -55,58 C -60,-16 60,-16 55,58 ")
    c.path(top + FRINGE_EDGE[n] + " Z", fill=grey(T_FILL), stroke=grey(T_LINE), sw=2.5)
    if n == 3:
        c.path("M 0,0 L 0,16", stroke=grey(T_LINE), sw=2.5)


def bang_hl_look(c, n):
    for d in FRINGE_STREAKS[n]:
        c.path(d, stroke=grey(HIGHLIGHT_GREY), sw=5)


# ---- garments -------------------------------------------------------------------------------

def cloth(c, d, base):
    c.path(d, fill=base, stroke=shade(base, 0.45), sw=2.5)


def top_path(hem, neck="round"):
    if hem >= 200:
        sides = f"L -30,196 Q -40,212 -42,{hem} Q 0,{hem + 4} 42,{hem} Q 40,212 30,196"
    else:
        x = 44 - 14 * (hem - 150) / 46
        sides = f"L {-x:g},{hem} Q 0,{hem + 3} {x:g},{hem}"
    close = {"round": "Q 0,140 -11,127", "v": "L 0,146 L -11,127", "high": "Q 0,132 -11,127"}[neck]
    return f"M -11,127 L -37,129 Q -46,133 -44,150 {sides} L 44,150 Q 46,133 37,129 L 11,127 {close} Z"


TANK_PATH = ("M -14,131 L -24,128 L -31,152 L -30,196 Q -40,212 -42,{h} Q 0,{h4} 42,{h} "
             "Q 40,212 30,196 L 31,152 L 24,128 L 14,131 Q 0,146 -14,131 Z")


def tank_path(hem):
    return TANK_PATH.format(h=hem, h4=hem + 4)


def sleeves(c, f, base, width=19):
    for side in SIDES:
        (x1, y1), (x2, y2) = arm_at(0, side), arm_at(f, side)
        c.line(x1, y1, x2, y2, shade(base, 0.55), sw=width + 5)
        c.line(x1, y1, x2, y2, base, sw=width)


def star_points(cx, cy, r, inner=0.45, n=5):
    import math
    pts = []
    for k in range(2 * n):
        a = -math.pi / 2 + k * math.pi / n
        rr = r if k % 2 == 0 else r * inner
        pts.append((round(cx + rr * math.cos(a), 2), round(cy + rr * math.sin(a), 2)))
    return pts


def heart(c, cx, cy, s, fill):
    c.path(f"M {cx:g},{cy + s:g} C {cx - 1.6 * s:g},{cy - 0.2 * s:g} {cx - 0.8 * s:g},{cy - 1.3 * s:g} "
           f"{cx:g},{cy - 0.45 * s:g} C {cx + 0.8 * s:g},{cy - 1.3 * s:g} {cx + 1.6 * s:g},{cy - 0.2 * s:g} "
           f"{cx:g},{cy + s:g} Z", fill=fill)


def skirt(c, base, w, hem, top=196, waist=31, edge=None):
    bottom = edge or f"Q 0,{hem + 8} {-w},{hem}"
    cloth(c, f"M {-waist},{top} L {waist},{top} L {w},{hem} {bottom} Z", base)


def bow(c, cx, cy, s, base):
    line = shade(base, 0.55)
    c.path(f"M {cx:g},{cy:g} L {cx - 2 * s:g},{cy - s:g} L {cx - 2 * s:g},{cy + s:g} Z", fill=base,
           stroke=line, sw=2)
    c.path(f"M {cx:g},{cy:g} L {cx + 2 * s:g},{cy - s:g} L {cx + 2 * s:g},{cy + s:g} Z", fill=base,
           stroke=line, sw=2)
    c.circle(cx, cy, s * 0.55, fill=light(base, 0.3), stroke=line, sw=2)


def top_look(c, n):
    base = TOP_COLOURS[n - 1]
    mark = light(base, 0.55)
    if n == 1:  # t-shirt with a star
        sleeves(c, 0.33, base)
        cloth(c, top_path(236), base)
        c.poly(star_points(0, 172, 11), fill=mark)
    elif n == 2:  # tank top with stripes
        cloth(c, tank_path(232), base)
        c.line(-34, 204, 34, 204, mark, sw=5)
        c.line(-37, 218, 37, 218, mark, sw=5)
    elif n == 3:  # long sleeves with a heart
        sleeves(c, 0.95, base, 17)
        cloth(c, top_path(238, "high"), base)
        heart(c, 0, 172, 9, mark)
    elif n == 4:  # crop top with puff sleeves and dots
        for side in SIDES:
            c.circle(side * 42, 142, 13, fill=base, stroke=shade(base, 0.55), sw=2.5)
        cloth(c, top_path(188), base)
        for x, y in ((-16, 160), (10, 152), (18, 176), (-6, 178)):
            c.circle(x, y, 3.5, fill=mark)
    elif n == 5:  # blouse with a collar and buttons
        sleeves(c, 0.45, base)
        cloth(c, top_path(234, "v"), base)
        for side in SIDES:
            c.poly([(side * 11, 127), (side * 2, 144), (side * 22, 140)], fill=mark,
                   stroke=shade(base, 0.55), sw=2)
        for y in (158, 176, 194, 212):
            c.circle(0, y, 2.8, fill=shade(base, 0.6))
    elif n == 6:  # hoodie with a pocket
        c.path("M -24,132 Q -26,112 0,112 Q 26,112 24,132 Z", fill=shade(base, 0.8),
               stroke=shade(base, 0.55), sw=2.5)
        sleeves(c, 0.95, base, 20)
        cloth(c, top_path(246, "high"), base)
        c.rect(-24, 206, 48, 24, rx=8, fill=shade(base, 0.85), stroke=shade(base, 0.55), sw=2)
        for side in SIDES:
            c.line(side * 6, 136, side * 7, 160, mark, sw=2.5)
    else:
        dress_look(c, n - 6, base, mark)


def dress_look(c, k, base, mark):
    line = shade(base, 0.55)
    if k == 1:  # a-line with a flower
        sleeves(c, 0.3, base)
        cloth(c, top_path(206), base)
        skirt(c, base, 62, 318)
        c.line(-30, 198, 30, 198, shade(base, 0.75), sw=5)
        for dx, dy in ((-5, 0), (5, 0), (0, -5), (0, 5)):
            c.circle(-30 + dx, 268 + dy, 4.5, fill=mark)
        c.circle(-30, 268, 3, fill=shade(base, 0.6))
    elif k == 2:  # long gown with sparkles
        cloth(c, tank_path(206), base)
        skirt(c, base, 78, 422)
        for x, y, r in ((-30, 300, 7), (24, 350, 6), (-10, 390, 5), (40, 270, 5)):
            c.poly(star_points(x, y, r, 0.35, 4), fill=mark)
    elif k == 3:  # tiered ruffles
        sleeves(c, 0.2, base, 21)
        cloth(c, top_path(206), base)
        skirt(c, base, 66, 336)
        for y, w in ((262, 48), (300, 58)):
            d = f"M {-w},{y}"
            for i in range(8):
                x0 = -w + i * w / 4
                d += f" Q {x0 + w / 8:g},{y + 8} {x0 + w / 4:g},{y}"
            c.path(d, stroke=mark, sw=3)
    elif k == 4:  # pinafore with a pocket
        sleeves(c, 0.25, light(base, 0.5), 18)
        cloth(c, top_path(206, "high"), light(base, 0.5))
        cloth(c, "M -22,150 L 22,150 L 30,198 L -30,198 Z", base)
        for side in SIDES:
            c.line(side * 20, 150, side * 26, 130, base, sw=6)
            c.circle(side * 18, 156, 3, fill=mark)
        skirt(c, base, 60, 315)
        c.rect(-16, 250, 32, 26, rx=6, fill=shade(base, 0.85), stroke=line, sw=2)
    elif k == 5:  # sweater dress
        sleeves(c, 0.95, base, 18)
        cloth(c, top_path(206, "high"), base)
        skirt(c, base, 46, 300, edge=f"L -46,300")
        for y in (284, 292):
            c.line(-44, y, 44, y, mark, sw=3)
        c.line(-32, 140, 32, 140, mark, sw=3)
    else:  # party dress with a bow and a zigzag hem
        for side in SIDES:
            c.circle(side * 42, 142, 13, fill=base, stroke=line, sw=2.5)
        cloth(c, top_path(206, "v"), base)
        zig = " ".join(f"L {74 - 18.5 * i:g},{340 if i % 2 == 0 else 326}" for i in range(9))
        cloth(c, f"M -31,196 L 31,196 {zig} Z", base)
        bow(c, 0, 198, 9, light(base, 0.45))


TOP_COLOURS = [
    (120, 150, 190), (150, 110, 140), (110, 150, 130), (160, 130, 100), (140, 140, 170),
    (120, 120, 140),
    (150, 120, 160), (120, 110, 170), (160, 120, 120), (110, 140, 150), (140, 130, 110),
    (150, 100, 150),
]
BOTTOM_COLOURS = [(110, 120, 160), (80, 110, 160), (140, 120, 100), (130, 100, 140),
                  (100, 130, 120), (150, 110, 110)]
LEGGINGS = (78, 74, 96)
SHOE_COLOURS = [(150, 150, 165), (110, 80, 70), (170, 120, 140), (150, 120, 90), (100, 100, 140),
                (70, 66, 80)]
SOCK_COLOURS = [(160, 160, 178), (130, 130, 160), (160, 128, 150), (120, 140, 170)]
ACCESSORY = (150, 140, 165)
ACCENT = (210, 200, 220)


def pants_path(hem, margin=3.0):
    ox = leg_outer(hem) + margin
    ix = max(0.5, leg_inner(hem) - margin * 0.6)
    top = leg_outer(236) + margin
    return (f"M -32,192 L 32,192 L {top:g},236 L {ox:g},{hem} L {ix:g},{hem} L 1,254 "
            f"L {-ix:g},{hem} L {-ox:g},{hem} L {-top:g},236 Z")


def bottoms_look(c, n):
    if n == 60:  # leggings that go with a dress or a top
        cloth(c, pants_path(438, 1.5), LEGGINGS)
        for side in SIDES:
            c.line(side * 26, 250, side * 21, 420, light(LEGGINGS, 0.25), sw=3)
        return
    base = BOTTOM_COLOURS[n - 1]
    mark = light(base, 0.5)
    line = shade(base, 0.55)
    if n == 1:  # short skirt with a hem stripe
        skirt(c, base, 46, 290, top=192)
        c.path("M -44,280 Q 0,288 44,280", stroke=mark, sw=4)
    elif n == 2:  # jeans
        cloth(c, pants_path(438), base)
        for side in SIDES:
            c.path(f"M {side * 30},204 Q {side * 22},214 {side * 12},206", stroke=mark, sw=2.5)
            c.line(side * 22, 256, side * 19, 430, shade(base, 0.75), sw=2.5)
    elif n == 3:  # shorts with cuffs
        cloth(c, pants_path(282), base)
        for side in SIDES:
            c.line(side * (leg_outer(276) + 2), 276, side * (leg_inner(276) - 1), 276, mark, sw=4)
    elif n == 4:  # long skirt with dots
        skirt(c, base, 60, 402, top=192)
        for x, y in ((-20, 250), (14, 290), (-30, 340), (24, 370), (-4, 330)):
            c.circle(x, y, 4, fill=mark)
    elif n == 5:  # capri pants with a side stripe
        cloth(c, pants_path(370), base)
        for side in SIDES:
            c.line(side * 39, 230, side * 34, 362, mark, sw=4)
    else:  # pleated skirt
        skirt(c, base, 52, 300, top=192)
        for x in (-30, -15, 0, 15, 30):
            c.line(x * 0.62, 200, x, 298, line, sw=2)
    c.rect(-32, 190, 64, 8, rx=3, fill=shade(base, 0.8), stroke=line, sw=2)


def shoe_foot(c, n, side):
    base = SHOE_COLOURS[n - 1]
    line = shade(base, 0.55)
    mark = light(base, 0.55)
    cx = side * 19
    if n == 1:  # sneakers
        c.ellipse(cx, 450, 16, 10, fill=base, stroke=line, sw=2.5)
        c.rect(cx - 16, 454, 32, 6, rx=3, fill=(245, 245, 245), stroke=line, sw=2)
        c.line(cx - 5, 444, cx + 5, 444, mark, sw=2.5)
    elif n == 2:  # boots
        ox, ix = leg_outer(380) + 3, leg_inner(380) - 2
        c.path(f"M {side * ox:g},380 L {side * ix:g},380 L {side * 9},446 L {side * 30},446 Z",
               fill=base, stroke=line, sw=2.5)
        c.ellipse(cx, 451, 16, 9.5, fill=base, stroke=line, sw=2.5)
        c.line(side * (ox - 1), 388, side * (ix + 1), 388, mark, sw=4)
    elif n == 3:  # ballet flats
        c.ellipse(cx, 453, 15, 7.5, fill=base, stroke=line, sw=2.5)
        c.ellipse(cx, 449, 8, 3, fill=shade(base, 0.6))
        c.circle(cx, 455, 2.6, fill=mark)
    elif n == 4:  # sandals
        c.ellipse(cx, 458, 16, 4, fill=base, stroke=line, sw=2)
        for y in (447, 453):
            c.line(cx - 11, y, cx + 11, y, base, sw=3.5)
        c.line(cx - 8, 440, cx + 8, 440, base, sw=3)
    elif n == 5:  # high tops with laces
        ox, ix = leg_outer(418) + 2.5, leg_inner(418) - 1.5
        c.path(f"M {side * ox:g},418 L {side * ix:g},418 L {side * 8},448 L {side * 31},448 Z",
               fill=base, stroke=line, sw=2.5)
        c.ellipse(cx, 451, 16, 9.5, fill=base, stroke=line, sw=2.5)
        c.ellipse(cx + side * 4, 455, 9, 5, fill=(245, 245, 245))
        for y in (426, 434, 442):
            c.line(cx - 5, y, cx + 5, y, mark, sw=2)
    else:  # mary janes
        c.ellipse(cx, 452, 15.5, 8.5, fill=base, stroke=line, sw=2.5)
        c.line(cx - 12, 445, cx + 12, 445, base, sw=3.5)
        c.circle(cx + side * 9, 445, 2.8, fill=mark)


def shoes_look(c, n):
    for side in SIDES:
        shoe_foot(c, n, side)


def socks_look(c, n):
    base = SOCK_COLOURS[n - 1]
    line = shade(base, 0.55)
    mark = light(base, 0.6) if n != 3 else (250, 250, 250)
    top = {1: 428, 2: 336, 3: 292, 4: 386}[n]
    for side in SIDES:
        ox, ix = leg_outer(top) + 1.5, leg_inner(top) - 1.5
        c.path(f"M {side * ox:g},{top} L {side * ix:g},{top} L {side * 9.5},446 L {side * 28.5},446 Z",
               fill=base, stroke=line, sw=2.5)
        c.ellipse(side * 19, FOOT_Y, 14, 9.5, fill=base, stroke=line, sw=2.5)
        if n == 1:
            d = f"M {side * ox:g},{top}"
            for k in range(4):
                x0 = ox - (ox - ix) * k / 4
                x1 = ox - (ox - ix) * (k + 1) / 4
                d += f" Q {side * (x0 + x1) / 2:g},{top - 6} {side * x1:g},{top}"
            c.path(d, stroke=mark, sw=3)
        elif n == 2:
            c.line(side * (ox - 1), top + 6, side * (ix + 1), top + 6, shade(base, 0.75), sw=5)
        elif n == 3:
            for y in range(top + 14, 440, 24):
                c.line(side * (leg_outer(y) + 0.5), y, side * (leg_inner(y) - 0.5), y, mark, sw=6)
        else:
            for y in (400, 418, 436):
                c.circle(side * 19 + side * (3 if y % 36 == 4 else -3), y, 3, fill=mark)


def extra_look(c, n):
    base, line, mark = ACCESSORY, shade(ACCESSORY, 0.55), ACCENT
    if n == 1:  # necklace with a heart pendant
        c.path("M -20,131 Q 0,162 20,131", stroke=line, sw=2.5)
        for x, y in ((-16, 139), (-9, 146), (9, 146), (16, 139)):
            c.circle(x, y, 3.5, fill=base, stroke=line, sw=2)
        heart(c, 0, 155, 7, base)
    elif n == 2:  # drop earrings
        for side in SIDES:
            c.circle(side * 51, 79, 3.5, fill=mark, stroke=line, sw=2)
            c.ellipse(side * 51, 89, 4, 6, fill=base, stroke=line, sw=2)
    elif n == 3:  # round glasses
        for side in SIDES:
            c.circle(side * 21, 65, 16, fill=light(base, 0.7), fop=0.3, stroke=line, sw=3.5)
            c.line(side * 37, 62, side * 50, 58, line, sw=3)
        c.path("M -5,63 Q 0,58 5,63", stroke=line, sw=3)
    elif n == 4:  # hair bow
        bow(c, 34, 12, 11, base)
    elif n == 5:  # tiara
        c.poly([(-24, 8), (-28, -12), (-13, -2), (0, -22), (13, -2), (28, -12), (24, 8)], fill=base,
               stroke=line, sw=2.5)
        for x, y in ((0, -8), (-17, 1), (17, 1)):
            c.circle(x, y, 3.2, fill=mark)
    else:  # handbag on the right hand
        c.path("M 60,258 Q 73,226 86,258", stroke=line, sw=3.5)
        c.rect(54, 254, 38, 32, rx=7, fill=base, stroke=line, sw=2.5)
        c.path("M 54,264 Q 73,274 92,264", stroke=line, sw=2)
        c.circle(73, 270, 3, fill=mark)


def hit_shapes(c):
    gold, gold_line = (255, 210, 90), (222, 150, 40)
    # kept within 108 units of the centre line, like the rest of the doll
    for x, y, r in ((-96, 30, 10), (96, 70, 9), (-97, 190, 9), (96, 220, 10), (-96, 350, 9),
                    (97, 390, 9)):
        c.poly(star_points(x, y, r), fill=gold, stroke=gold_line, sw=2)
    for x, y, col in ((-84, 110, (255, 150, 190)), (86, 140, (170, 220, 200)),
                      (-88, 280, (200, 180, 240)), (84, 300, (255, 150, 190)),
                      (-80, 430, (170, 220, 200)), (82, 450, (200, 180, 240))):
        c.circle(x, y, 4, fill=col)
    pink, pink_line = (255, 128, 170), (206, 70, 120)
    for side in SIDES:
        c.path(f"M {side * 78},-52 L {side * 104},-56 L {side * 94},-42 L {side * 104},-28 L {side * 78},-32 Z",
               fill=shade(pink, 0.85), stroke=pink_line, sw=2.5)
    c.path("M -84,-58 Q 0,-70 84,-58 L 84,-30 Q 0,-42 -84,-30 Z", fill=pink, stroke=pink_line, sw=2.5)
    c.text(0, -40, "Fabulous!", 17, (255, 255, 255))


def logo_shapes(c):
    c.rect(616, 548, 172, 42, rx=14, fill=(255, 246, 230), stroke=(236, 150, 186), sw=2.5)
    c.poly(star_points(640, 569, 11), fill=(255, 200, 80), stroke=(222, 150, 40), sw=2)
    c.text(716, 576, "Dress Up!", 21, (150, 70, 130))


# ---- layer symbols --------------------------------------------------------------------------

def look_symbol(reg, sid, draw, *args):
    s = reg.symbol(sid)
    draw(s.state(), *args)
    return sid


def layer_symbol(reg, sid, looks_by_state):
    """A layer whose every state places one look symbol (or nothing, for None)."""
    s = reg.symbol(sid)
    for look in looks_by_state:
        c = s.state()
        if look is not None:
            c.use(look, "look")
    return s


def cycle(named, count, fixed=None):
    """States 1..count: the named looks repeated in order, with fixed states set apart."""
    fixed = fixed or {}
    out = []
    k = 0
    for state in range(1, count + 1):
        if state in fixed:
            out.append(fixed[state])
        else:
            out.append(named[k % len(named)])
            k += 1
    return out


LOOKS = {}  # (layer, n) -> look symbol id, for the wardrobe's thumbnails


def build(reg):
    for n in range(1, 7):
        LOOKS["hair", n] = look_symbol(reg, f"look_hair_{n}", hair_look, n)
        LOOKS["hair_hl", n] = look_symbol(reg, f"look_hair_hl_{n}", hair_hl_look, n)
        LOOKS["bang", n] = look_symbol(reg, f"look_bang_{n}", bang_look, n)
        LOOKS["bang_hl", n] = look_symbol(reg, f"look_bang_hl_{n}", bang_hl_look, n)
    for n in range(1, 6):
        LOOKS["lips", n] = look_symbol(reg, f"look_lips_{n}", lips_look, n)
        LOOKS["teeth", n] = look_symbol(reg, f"look_teeth_{n}", teeth_look, n)
    for n in range(1, 13):
        LOOKS["tops", n] = look_symbol(reg, f"look_tops_{n:02}", top_look, n)
    for n in list(range(1, 7)) + [60]:
        LOOKS["bottoms", n] = look_symbol(reg, f"look_bottoms_{n:02}", bottoms_look, n)
    for n in range(1, 7):
        LOOKS["shoes", n] = look_symbol(reg, f"look_shoes_{n:02}", shoes_look, n)
    for n in range(1, 5):
        LOOKS["socks", n] = look_symbol(reg, f"look_socks_{n:02}", socks_look, n)
    for n in range(1, 7):
        LOOKS["extra", n] = look_symbol(reg, f"look_extra_{n:02}", extra_look, n)

    look_symbol(reg, "doll_head", head_shapes)
    look_symbol(reg, "doll_skin", skin_body_shapes)
    look_symbol(reg, "doll_iris", iris_shapes)
    look_symbol(reg, "doll_eyeshadow", eyeshadow_shapes)
    look_symbol(reg, "doll_eyebrows", eyebrow_shapes)
    look_symbol(reg, "doll_nose", nose_shapes)
    look_symbol(reg, "doll_hit", hit_shapes)
    eyes = reg.symbol("doll_eyes")
    eyes_shapes(eyes.state(), "doll_iris", "doll_eyeshadow")

    for layer in ("hair", "hair_hl", "bang", "bang_hl"):
        layer_symbol(reg, f"doll_{layer}", [LOOKS[layer, n] for n in range(1, 7)])
    for layer in ("lips", "teeth"):
        layer_symbol(reg, f"doll_{layer}", [LOOKS[layer, n] for n in range(1, 6)])
    layer_symbol(reg, "doll_tops",
                 cycle([LOOKS["tops", n] for n in range(1, 13)], WEARABLE_STATES, {EMPTY: None}))
    layer_symbol(reg, "doll_bottoms",
                 cycle([LOOKS["bottoms", n] for n in range(1, 7)], WEARABLE_STATES,
                       {60: LOOKS["bottoms", 60], EMPTY: None}))
    layer_symbol(reg, "doll_shoes",
                 cycle([LOOKS["shoes", n] for n in range(1, 7)], WEARABLE_STATES, {EMPTY: None}))
    layer_symbol(reg, "doll_socks",
                 cycle([LOOKS["socks", n] for n in range(1, 5)], WEARABLE_STATES, {EMPTY: None}))
    for n in range(1, 7):
        # worn at the odd states, empty at the even ones and at 100
        layer_symbol(reg, f"doll_extra{n:02}",
                     [LOOKS["extra", n] if s % 2 == 1 and s != EMPTY else None
                      for s in range(1, WEARABLE_STATES + 1)])

    hair_ct, skin_ct = tint_ct(HAIR_TINT), tint_ct(SKIN_TINT)
    doll = reg.symbol("body_mc_3")
    c = doll.state()
    c.use("doll_hair", "hair", color=hair_ct)
    c.use("doll_hair_hl", "hair_hl", color=tint_ct(HIGHLIGHT_TINT), visible=False)
    c.use("doll_skin", "body", color=skin_ct)
    c.use("doll_socks", "socks")
    c.use("doll_shoes", "shoes")
    c.use("doll_bottoms", "bottoms")
    c.use("doll_tops", "tops")
    c.use("doll_extra01", "extra01")
    c.use("doll_head", "head", color=skin_ct)
    c.use("doll_extra02", "extra02")
    c.use("doll_eyes", "eyes")
    c.use("doll_nose", "nose")
    c.use("doll_lips", "lips", color=tint_ct(LIP_TINT))
    c.use("doll_teeth", "teeth")
    c.use("doll_eyebrows", "eyebrows", color=hair_ct)
    c.use("doll_extra03", "extra03")
    c.use("doll_bang", "bang", color=hair_ct)
    c.use("doll_bang_hl", "bang_hl", color=tint_ct(HIGHLIGHT_TINT), visible=False)
    c.use("doll_extra04", "extra04")
    c.use("doll_extra05", "extra05")
    c.use("doll_extra06", "extra06")
    c.use("doll_hit", "hit", visible=False)

    logo = reg.symbol("logo_print_mc")
    logo_shapes(logo.state())
    logo.state()  # 2: the dressing look, without the logo

    scenario = reg.symbol("scenario_1")
    c = scenario.state()
    c.use("body_mc_3", "body", DOLL_X, DOLL_Y)
    c.use("logo_print_mc", "logo_print")

"""The doll (body_mc_3 in scenario_1): its 22 layers, the looks of every state, logo_print.

Coordinates: the doll's origin is the top centre of the head; it stands about 460 units tall, in
a symmetric front-facing pose: arms relaxed a little away from the body, feet slightly apart, so
that every garment fits one silhouette.

Tinted layers (hair, fringe, eyebrows, irises, eyeshadow, lips, skin) are drawn in dark greys and
get their colour from the offsets of their placement's colour transform: the outline is grey 0
(the offset itself), then a shadow, the base fill and a highlight a few greys above it. Garments
are drawn bright, with room for added colour offsets to give pleasant variants. Every look lives in
a symbol of its own (look_*), so the repeated states of the wearable layers and the wardrobe's
thumbnails place the very same look."""

import math

import facts
from svgkit import grey, light, map_points, offset, shade, tint_ct

# The start-up colours are the defaults that the game's handlers bring back (one source); the
# highlights start in the third highlight colour and the eyeshadow in the one reset gives it.
HAIR_TINT = facts.default_tint("hair")
HIGHLIGHT_TINT = facts.swatch_tints("highlightColours")[2]
EYE_TINT = facts.default_tint("eye")
SKIN_TINT = facts.default_tint("skin")
LIP_TINT = facts.default_tint("lip")
SHADOW_TINT = facts.default_tint("eyeshadow")
SHADOW_ALPHA = 0.85  # with SHADOW_GREY: the palest shade still shows on the palest skin

# Drawn greys of the tinted layers.
LINE = 0
HAIR_SHADE, HAIR_FILL, HAIR_LIGHT = 0, 14, 90
SKIN_SHADE, SKIN_FILL, SKIN_LIGHT = 18, 36, 54
IRIS_FILL, IRIS_LIGHT = 40, 60
HIGHLIGHT_GREY = 40
SHADOW_GREY = 12
LIP_FILL, LIP_LIGHT = 10, 50
BROW_GREY = 8

WEARABLE_STATES = facts.layer_states("tops")
EMPTY = facts.empty_state()
# The look of the bottoms under a dress, and the looks of `tops`: the tops, then the dresses.
BOTTOMS_UNDER_DRESS = facts.bottoms_under_dress()
TOPS_LOOKS = facts.first_dress_state() - 1 + facts.styles("dress")

# The doll's position on the intro and the first dressing screen: where replay puts her back.
DOLL_X, DOLL_Y = facts.position("dressing")

WHITE = (255, 255, 255)
EYE_LINE = (82, 48, 60)
PUPIL = (40, 26, 40)
SIDES = (-1, 1)


def drawn_colour(layer_grey, tint):
    """What a tinted layer's grey shows under a Tint (unit multipliers)."""
    return offset(grey(layer_grey), tint)


def P(*pts):
    return " ".join(f"{x:g},{y:g}" for x, y in pts)


def fmt(v):
    v = round(v, 2)
    return f"{v:g}"


# ---- body geometry -------------------------------------------------------------------------

# the arms hang a little away from the body, the legs part below the hips
SHOULDER, ELBOW, WRIST = (39.0, 141.0), (55.0, 188.0), (70.0, 230.0)
HAND = (73.5, 243.0)
ARM_HALF = (8.2, 6.8, 5.6)
HIP_Y, ANKLE_Y, FOOT_Y = 232, 440, 450

OUTER = [(228, 38.5), (270, 37.5), (330, 34), (390, 30), (442, 27.5)]
INNER = [(244, 3.2), (270, 4.4), (330, 6.6), (390, 8.2), (442, 9)]


def _interp(table, y):
    if y <= table[0][0]:
        return table[0][1]
    for (y0, v0), (y1, v1) in zip(table, table[1:]):
        if y <= y1:
            return v0 + (v1 - v0) * (y - y0) / (y1 - y0)
    return table[-1][1]


def leg_outer(y):
    return _interp(OUTER, y)


def leg_inner(y):
    return _interp(INNER, y)


def arm_at(t):
    """Centre of the right arm at t (0 shoulder, 0.5 elbow, 1 wrist) and its half width."""
    if t <= 0.5:
        (x0, y0), (x1, y1), w0, w1, f = SHOULDER, ELBOW, ARM_HALF[0], ARM_HALF[1], t / 0.5
    else:
        (x0, y0), (x1, y1), w0, w1, f = ELBOW, WRIST, ARM_HALF[1], ARM_HALF[2], (t - 0.5) / 0.5
    return (x0 + (x1 - x0) * f, y0 + (y1 - y0) * f), w0 + (w1 - w0) * f


def _normal(t):
    a, _ = arm_at(max(0.0, t - 0.02))
    b, _ = arm_at(min(1.0, t + 0.02))
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dy)
    return (dy / n, -dx / n), (dx / n, dy / n)


def arm_path(t0, t1, extra=0.0, side=1, cap0=True, flare=0.0):
    """A rounded tube along the arm from t0 to t1, widened by extra (and by flare at t1)."""
    ts = [t0] + [t for t in (0.25, 0.5, 0.75) if t0 < t < t1] + [t1]
    left, right = [], []
    for t in ts:
        (cx, cy), w = arm_at(t)
        w += extra + (flare if t == t1 else 0)
        (nx, ny), _ = _normal(t)
        left.append((cx - nx * w, cy - ny * w))
        right.append((cx + nx * w, cy + ny * w))

    def cap(t, sign, w):
        (cx, cy), _ = arm_at(t)
        _, (dx, dy) = _normal(t)
        return cx + sign * dx * w * 1.25, cy + sign * dy * w * 1.25

    (_, w1) = arm_at(t1)
    w1 += extra + flare
    (_, w0) = arm_at(t0)
    w0 += extra
    e = cap(t1, 1, w1 * 0.8)
    s = cap(t0, -1, w0 * 0.9)
    d = f"M {P(left[0])} L {' '.join(P(p) for p in left[1:])} Q {P(e)} {P(right[-1])} "
    d += f"L {' '.join(P(p) for p in reversed(right[:-1]))} "
    d += f"Q {P(s)} {P(left[0])} Z" if cap0 else "Z"
    if side < 0:
        d = mirror_d(d)
    return d


def mirror_d(d):
    """A path with every x negated."""
    out = []
    for tok in d.split():
        if "," in tok:
            x, y = tok.split(",")
            out.append(f"{fmt(-float(x))},{y}")
        else:
            out.append(tok)
    return " ".join(out)


# ---- skin ----------------------------------------------------------------------------------

HEAD = ("M 0,0 C 35,0 57,24 57,62 C 57,96 34,122 0,122 C -34,122 -57,96 -57,62 "
        "C -57,24 -35,0 0,0 Z")


def head_shapes(c):
    line = grey(LINE)
    for side in SIDES:
        c.ellipse(side * 54, 70, 9, 12, fill=grey(SKIN_FILL), stroke=line, sw=2.5)
        c.path(f"M {side * 55},64 Q {side * 58},71 {side * 54},77", stroke=grey(SKIN_SHADE), sw=2.5)
    c.path(HEAD, fill=grey(SKIN_FILL), stroke=line, sw=2.5)
    # a soft shadow under the hairline and a sheen on the forehead
    c.path("M -50,46 Q 0,30 50,46 Q 52,38 49,31 Q 0,16 -49,31 Q -52,38 -50,46 Z",
           fill=grey(SKIN_SHADE), op=0.5)
    c.ellipse(-26, 36, 11, 6, fill=grey(SKIN_LIGHT), op=0.7)


TORSO = ("M -11,126 C -22,128 -34,130 -39,139 C -43,148 -41,160 -39,172 C -37,196 -38,214 -38,236 "
         "L 38,236 C 38,214 37,196 39,172 C 41,160 43,148 39,139 C 34,130 22,128 11,126 Z")


def leg_path(side, top=228, bottom=ANKLE_Y + 2, margin=0.0, inner_margin=None):
    im = margin if inner_margin is None else inner_margin
    ys = [top, 270, 330, 390, bottom]
    ys = [y for y in ys if top <= y <= bottom]
    outer = [(leg_outer(y) + margin, y) for y in ys]
    inner = [(max(0.5, leg_inner(y) - im), y) for y in ys]
    d = f"M {P(inner[0])} L {P(outer[0])} "
    d += " ".join(f"L {P(p)}" for p in outer[1:])
    d += " " + " ".join(f"L {P(p)}" for p in reversed(inner))
    d += " Z"
    return d if side > 0 else mirror_d(d)


def foot_path(side):
    d = "M 4,446 Q 3,457 16,458 Q 33,459 35,450 Q 35,441 28,440 L 8,440 Q 4,441 4,446 Z"
    return d if side > 0 else mirror_d(d)


def skin_body_shapes(c):
    fill, line = grey(SKIN_FILL), grey(LINE)
    st = dict(fill=fill, stroke=line, sw=2.5)
    for side in SIDES:
        c.path(leg_path(side), **st)
        c.path(foot_path(side), **st)
        # knee and ankle marks
        c.path(f"M {side * 14},338 Q {side * 20},342 {side * 26},338", stroke=grey(SKIN_SHADE), sw=2)
    c.path("M -10,100 L 10,100 L 11,134 L -11,134 Z", **st)
    c.path("M -10.5,104 L 10.5,104 L 10.5,124 Q 0,132 -10.5,124 Z", fill=grey(SKIN_SHADE))
    c.path(TORSO, **st)
    for side in SIDES:
        c.path(arm_path(0, 1, side=side), **st)
        hx, hy = HAND
        # a hand with a thumb on the body's side and two finger creases
        d = (f"M {hx - 7},{hy - 11} Q {hx - 12},{hy - 6} {hx - 12},{hy - 1} Q {hx - 12},{hy + 3} "
             f"{hx - 8},{hy + 1} Q {hx - 8},{hy + 6} {hx - 5},{hy + 9} Q {hx},{hy + 13} {hx + 5},{hy + 9} "
             f"Q {hx + 9},{hy + 2} {hx + 7},{hy - 11} Z")
        c.path(d if side > 0 else mirror_d(d), **st)
        for k, dx in enumerate((-1.5, 2.5)):
            d = f"M {hx + dx},{hy + 4 - k} L {hx + dx + 0.5},{hy + 9.5 - k}"
            c.path(d if side > 0 else mirror_d(d), stroke=grey(SKIN_SHADE), sw=1.6)
    # simple white underwear, so the doll is dressed with nothing worn: a grey-0 rim in the
    # skin's line colour, then shapes lifted to white whatever the skin tone
    c.path(UNDER_VEST, fill=line)
    c.path(UNDER_SHORTS, fill=line)
    c.use("doll_underwear", "underwear", color=(1, 1, 1, 1, 255, 255, 255, 0))
    c.path("M -36,216 Q 0,224 36,216 L 36,222 Q 0,230 -36,222 Z", fill=grey(SKIN_SHADE), op=0.35)


UNDER_VEST = ("M -21,144 Q -27,160 -33,170 Q -36,196 -37.5,222 L 37.5,222 Q 36,196 33,170 "
              "Q 27,160 21,144 Q 0,156 -21,144 Z")
UNDER_SHORTS = "M -38.5,218 L 38.5,218 L 39,256 L 5,258 Q 0,250 -5,258 L -39,256 Z"


def underwear_shapes(c):
    c.path("M -19.5,146.5 Q -25.5,161 -31.5,171 Q -34.5,196 -36,220 L 36,220 Q 34.5,196 31.5,171 "
           "Q 25.5,161 19.5,146.5 Q 0,158.5 -19.5,146.5 Z", fill=WHITE)
    c.path("M -37,220 L 37,220 L 37.5,254.5 L 6,256.2 Q 0,248.5 -6,256.2 L -37.5,254.5 Z",
           fill=WHITE)
    for side in SIDES:
        c.line(side * 20.5, 146, side * 24, 134, WHITE, sw=3)


# ---- face ----------------------------------------------------------------------------------

EYE_Y = 70
EYE_X = 22


def eyes_shapes(c, iris, shadow):
    """The eyes container: whites, eyeshadow, irises (eye01, eye02), pupils, lashes."""
    for i, side in enumerate(SIDES):
        # drawn for the right eye; the left one is its mirror image
        c.use(shadow, f"eyeshadow0{i + 1}", side * EYE_X, EYE_Y, sx=side, sy=1,
              color=tint_ct(SHADOW_TINT, SHADOW_ALPHA), visible=False)
    for side in SIDES:
        c.ellipse(side * EYE_X, EYE_Y, 13.5, 15.5, fill=WHITE, stroke=EYE_LINE, sw=2)
    for i, side in enumerate(SIDES):
        c.use(iris, f"eye0{i + 1}", side * EYE_X, EYE_Y + 2.5, color=tint_ct(EYE_TINT))
    for side in SIDES:
        # under the eyebrows layer: the edge that keeps pale (white, grey) brows in sight
        c.path(f"M {side * 34.5},49.5 Q {side * 24},42.5 {side * 11.5},47.5", stroke=EYE_LINE,
               sw=6, op=0.4)
    for side in SIDES:
        x = side * EYE_X
        c.circle(x, EYE_Y + 3.5, 5, fill=PUPIL)
        c.circle(x - 4, EYE_Y - 2.5, 3.4, fill=WHITE)
        c.circle(x + 3.8, EYE_Y + 7, 1.7, fill=WHITE)
        # the upper lid and two lashes at the outer corner
        c.path(f"M {side * 36},{EYE_Y - 3} Q {side * 33},{EYE_Y - 19} {x},{EYE_Y - 17} "
               f"Q {side * 11},{EYE_Y - 16} {side * 8},{EYE_Y - 7}", stroke=EYE_LINE, sw=3.2)
        c.path(f"M {side * 33},{EYE_Y - 11} L {side * 39},{EYE_Y - 15}", stroke=EYE_LINE, sw=2.5)
        c.path(f"M {side * 35.5},{EYE_Y - 6} L {side * 41},{EYE_Y - 8}", stroke=EYE_LINE, sw=2.5)


def iris_shapes(c):
    c.circle(0, 0, 10, fill=grey(IRIS_FILL), stroke=grey(LINE), sw=2)
    c.path("M -7,3 Q 0,10 7,3 Q 5,8 0,8.5 Q -5,8 -7,3 Z", fill=grey(IRIS_LIGHT))


def eyeshadow_shapes(c):
    # a crescent on the lid that fades upward: a pale outer band under a fuller one
    c.path("M -14,-5 C -14,-27 10,-33 21,-19 Q 24,-14 22,-10 C 14,-19 -4,-22 -14,-5 Z",
           fill=grey(SHADOW_GREY + 24), op=0.55)
    c.path("M -13,-6 C -12,-22 8,-27 18,-17 Q 20,-14 19,-12 C 12,-18 -3,-20 -13,-6 Z",
           fill=grey(SHADOW_GREY))


def eyebrow_shapes(c):
    for side in SIDES:
        c.path(f"M {side * 34},48 Q {side * 24},41 {side * 12},46", stroke=grey(BROW_GREY), sw=5)


def nose_shapes(c):
    for side in SIDES:
        c.ellipse(side * 35, 92, 9, 5.5, fill=(255, 120, 140), op=0.32)
    c.path("M -3.5,87 Q 0,91 3.5,87", stroke=(188, 112, 96), sw=2.5)


# ---- mouths: lips (tinted) and teeth ---------------------------------------------------------

MOUTH_INSIDE = (140, 40, 62)
TONGUE = (236, 110, 130)

LIPS = {
    1: "M -13,99 Q 0,103 13,99 Q 12,112 0,113 Q -12,112 -13,99 Z",            # open smile
    2: "M -18,97 Q 0,102 18,97 Q 15,117 0,117 Q -15,117 -18,97 Z",            # big grin
    3: "M -13,100 Q 0,106 13,100 Q 14.5,101 13.5,103 Q 0,112 -13.5,103 Q -14.5,101 -13,100 Z",
    5: "M -12,100 Q 0,104 14,98 Q 11,112 1,112 Q -10,112 -12,100 Z",           # cheeky
}


def lips_look(c, n):
    fill = grey(LIP_FILL)
    if n == 4:  # a little "o"
        c.ellipse(0, 104, 7.5, 8.5, fill=fill)
        c.ellipse(-2, 108.5, 3, 1.5, fill=grey(LIP_LIGHT))
        return
    c.path(LIPS[n], fill=fill)
    c.ellipse(-3, {1: 110, 2: 114, 3: 107, 5: 109}[n], 4, 1.4, fill=grey(LIP_LIGHT))


def teeth_look(c, n):
    if n == 1:
        c.path("M -10.5,100.5 Q 0,104 10.5,100.5 Q 9,109.5 0,110 Q -9,109.5 -10.5,100.5 Z",
               fill=MOUTH_INSIDE)
        c.path("M -10,101 Q 0,104 10,101 L 8.6,104.4 Q 0,106 -8.6,104.4 Z", fill=WHITE)
        c.ellipse(0, 108, 5, 2, fill=TONGUE)
    elif n == 2:
        c.path("M -15,99.2 Q 0,104 15,99.2 Q 12,114 0,114 Q -12,114 -15,99.2 Z", fill=MOUTH_INSIDE)
        c.path("M -14.4,99.6 Q 0,104 14.4,99.6 L 13,104 Q 0,107 -13,104 Z", fill=WHITE)
        c.ellipse(0, 110.5, 7, 2.8, fill=TONGUE)
    elif n == 4:
        c.ellipse(0, 104.5, 4, 5, fill=MOUTH_INSIDE)
    elif n == 5:
        c.path("M -9.5,101.2 Q 0,104 11.5,99.6 Q 9,109 0.5,109.5 Q -8,109 -9.5,101.2 Z",
               fill=MOUTH_INSIDE)
        c.path("M -9,101.5 Q 0,104 11,100 L 9.5,103.2 Q 0,105.5 -8,104 Z", fill=WHITE)
        c.ellipse(4.5, 108.5, 4.5, 2.6, fill=TONGUE)
    # 3, the closed smile, shows no teeth.


# ---- hair, fringe and their highlights ------------------------------------------------------

def hair_st():
    return dict(fill=grey(HAIR_FILL), stroke=grey(LINE), sw=2.5)


def scallops(points, bulge=0.5):
    """A closed outline through points whose every edge bulges outward (a cloud of curls)."""
    cx = sum(x for x, _ in points) / len(points)
    cy = sum(y for _, y in points) / len(points)
    d = f"M {P(points[0])}"
    for a, b in zip(points, points[1:] + points[:1]):
        mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        dx, dy = b[0] - a[0], b[1] - a[1]
        nx, ny = dy, -dx
        # outward: away from the centre
        if (mx - cx) * nx + (my - cy) * ny < 0:
            nx, ny = -nx, -ny
        d += f" Q {P((mx + nx * bulge, my + ny * bulge))} {P(b)}"
    return d + " Z"


def hair_look(c, n):
    st = hair_st()
    shade_ = grey(HAIR_SHADE)
    light_ = grey(HAIR_LIGHT)
    if n == 1:  # long and straight
        c.path("M -61,56 C -68,-14 68,-14 61,56 L 67,214 Q 58,230 44,224 Q 32,232 18,226 "
               "L -18,226 Q -32,232 -44,224 Q -58,230 -67,214 Z", **st)
        c.path("M -54,96 Q -58,150 -59,214 L 59,214 Q 58,150 54,96 Q 0,84 -54,96 Z", fill=shade_)
        for side in SIDES:
            c.path(f"M {side * 60},90 Q {side * 64},150 {side * 61},200", stroke=light_, sw=4)
    elif n == 2:  # bob with flicked ends
        c.path("M -63,54 C -68,-14 68,-14 63,54 L 65,108 Q 70,124 60,130 Q 52,124 46,120 "
               "L -46,120 Q -52,124 -60,130 Q -70,124 -65,108 Z", **st)
        c.path("M -55,92 Q -57,108 -56,120 L 56,120 Q 57,108 55,92 Q 0,82 -55,92 Z", fill=shade_)
        for side in SIDES:
            c.path(f"M {side * 61},70 Q {side * 64},96 {side * 61},114", stroke=light_, sw=4)
    elif n == 3:  # pigtails
        for side in SIDES:
            d = ("M 50,38 Q 78,34 92,62 Q 104,92 96,130 Q 92,152 80,166 Q 78,146 72,138 "
                 "Q 74,112 66,88 Q 60,66 48,60 Z")
            c.path(d if side > 0 else mirror_d(d), **st)
            d = "M 66,60 Q 84,80 86,120 Q 86,140 82,150"
            c.path(d if side > 0 else mirror_d(d), stroke=light_, sw=4)
            c.ellipse(side * 55, 46, 7, 9, fill=shade_, stroke=grey(LINE), sw=2.5)
        c.path("M -58,58 C -62,-12 62,-12 58,58 Q 30,76 0,76 Q -30,76 -58,58 Z", **st)
    elif n == 4:  # top bun
        c.path("M -59,60 C -63,-12 63,-12 59,60 L 60,90 Q 54,100 46,92 L -46,92 "
               "Q -54,100 -60,90 Z", **st)
        c.circle(0, -18, 25, **st)
        c.path("M -15,-30 Q 0,-40 15,-30", stroke=light_, sw=4)
        c.path("M -22,-2 Q 0,6 22,-2 L 20,6 Q 0,13 -20,6 Z", fill=shade_, stroke=grey(LINE), sw=2)
    elif n == 5:  # curls
        pts = [(0, -14), (30, -10), (54, 6), (66, 32), (72, 62), (76, 92), (78, 122), (76, 152),
               (70, 180), (56, 200), (36, 206), (14, 200), (-14, 200), (-36, 206), (-56, 200),
               (-70, 180), (-76, 152), (-78, 122), (-76, 92), (-72, 62), (-66, 32), (-54, 6),
               (-30, -10)]
        c.path(scallops(pts, 0.42), **st)
        c.path("M -60,100 Q -64,150 -62,194 L 62,194 Q 64,150 60,100 Q 0,88 -60,100 Z", fill=shade_)
        for side in SIDES:
            for y in (80, 130, 176):
                d = f"M {62},{y} Q {70},{y + 8} {64},{y + 18}"
                c.path(d if side > 0 else mirror_d(d), stroke=light_, sw=3.5)
    else:  # two braids
        c.path("M -60,56 C -64,-12 64,-12 60,56 L 61,104 L -61,104 Z", **st)
        for side in SIDES:
            for k in range(6):
                x, y = side * (54 + k * 0.8), 112 + k * 21
                c.ellipse(x, y, 11.5, 12.5, **st)
                c.path(f"M {x - 6},{y - 3} Q {x},{y + 3} {x + 6},{y - 3}", stroke=light_, sw=3)
            c.ellipse(side * 59, 234, 7, 5, fill=shade_, stroke=grey(LINE), sw=2.5)
            d = "M 53,238 Q 60,256 66,260 Q 68,248 65,238 Z"
            c.path(d if side > 0 else mirror_d(d), **st)
    grooves(c, HAIR_STREAKS[n])


HAIR_STREAKS = {
    1: ["M -54,70 Q -58,140 -54,206", "M 54,70 Q 58,140 54,206", "M -64,110 Q -66,150 -64,190",
        "M 64,110 Q 66,150 64,190"],
    2: ["M -56,62 Q -60,90 -56,114", "M 56,62 Q 60,90 56,114"],
    3: ["M -80,64 Q -94,100 -88,140", "M 80,64 Q 94,100 88,140"],
    4: ["M 8,-36 Q 20,-30 20,-16", "M -56,60 L -56,84", "M 56,60 L 56,84"],
    5: ["M -70,70 Q -76,78 -70,88", "M 70,100 Q 76,108 70,118", "M -68,146 Q -74,154 -68,164",
        "M 68,170 Q 74,178 68,188", "M -40,196 Q -32,202 -24,198"],
    6: ["M -48,110 L -46,118", "M -49,152 L -47,160", "M -50,194 L -48,202", "M 48,110 L 46,118",
        "M 49,152 L 47,160", "M 50,194 L 48,202"],
}


STREAK_W = 10


def strand(d, width, lean=0.0):
    """A lock along the path "M a Q b c" (or "M a L c"): pointed at both ends and widest in its
    middle, so that a streak follows the hair's flow instead of lying on it like a bar. lean
    moves the lock towards one side of its path (a fraction of its width)."""
    pts = [tuple(float(v) for v in tok.split(",")) for tok in d.split() if "," in tok]
    a, c_ = pts[0], pts[-1]
    b = pts[1] if len(pts) == 3 else ((a[0] + c_[0]) / 2, (a[1] + c_[1]) / 2)
    left, right = [], []
    steps = 14
    for k in range(steps + 1):
        t = k / steps
        x = (1 - t) ** 2 * a[0] + 2 * (1 - t) * t * b[0] + t * t * c_[0]
        y = (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * b[1] + t * t * c_[1]
        dx = 2 * (1 - t) * (b[0] - a[0]) + 2 * t * (c_[0] - b[0])
        dy = 2 * (1 - t) * (b[1] - a[1]) + 2 * t * (c_[1] - b[1])
        n = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / n, dx / n
        half = width / 2 * max(0.08, math.sin(math.pi * t)) ** 0.8
        off = lean * half
        left.append((round(x + nx * (half + off), 2), round(y + ny * (half + off), 2)))
        right.append((round(x - nx * (half - off), 2), round(y - ny * (half - off), 2)))
    return "M " + " L ".join(P(p) for p in left + right[::-1]) + " Z"


def streaks(c, paths):
    """Highlight locks in the highlight grey, each with a lighter line down its middle."""
    for d in paths:
        c.path(strand(d, STREAK_W), fill=grey(HIGHLIGHT_GREY))
        c.path(strand(d, STREAK_W * 0.3, lean=-0.6), fill=grey(HIGHLIGHT_GREY + 40))


def hair_hl_look(c, n):
    streaks(c, HAIR_STREAKS[n])


CAP = "M -58,{l} C -64,-26 64,-26 58,{r} "
FRINGE_EDGE = {
    1: "L 52,60 Q 51,38 44,35 Q 36,41 28,35 Q 20,41 12,35 Q 4,41 -4,35 Q -12,41 -20,35 "
       "Q -28,41 -36,35 Q -44,41 -50,37 Q -53,48 -52,60",
    2: "L 52,62 Q 48,34 26,28 Q 6,24 -14,34 Q -30,42 -40,56 Q -46,46 -52,60",
    3: "L 52,64 Q 48,40 30,26 Q 14,16 2,14 L -2,14 Q -14,16 -30,26 Q -48,40 -52,64",
    4: "L 52,60 L 45,32 L 35,40 L 26,28 L 16,39 L 6,26 L -4,39 L -14,26 L -24,39 L -34,28 "
       "L -42,40 L -48,32 L -52,60",
    5: "L 56,46 Q 40,24 0,22 Q -40,24 -56,46",
    6: "L 52,60 Q 50,38 42,36 Q 36,24 28,36 Q 20,24 12,36 Q 4,24 -4,36 Q -12,24 -20,36 "
       "Q -28,24 -36,36 Q -46,36 -52,60",
}
FRINGE_SIDES = {5: (46, 46)}

FRINGE_SHINE = {
    1: "M -36,12 Q -20,2 -2,2",
    2: "M 2,4 Q -18,8 -34,24",
    3: "M -12,6 Q -28,12 -40,30",
    4: "M -34,14 Q -20,4 -4,2",
    5: "M -34,8 Q -18,0 0,0",
    6: "M -36,12 Q -20,2 -2,2",
}

# From below the crown (the cap's edge curves away above y 0) down to the fringe's edge.
FRINGE_STREAKS = {
    1: ["M -14,2 Q -30,12 -33,32", "M 14,2 Q 30,12 32,32"],
    2: ["M 20,2 Q -2,6 -26,30", "M 32,4 Q 44,16 46,38"],
    3: ["M -6,4 Q -24,12 -36,32", "M 6,4 Q 24,12 36,32"],
    4: ["M -14,2 Q -26,10 -27,28", "M 0,0 Q 3,10 1,24", "M 14,2 Q 28,10 29,28"],
    5: ["M -16,2 Q -36,8 -46,28", "M 16,2 Q 36,8 46,28"],
    6: ["M -16,2 Q -32,10 -35,28", "M 0,0 Q 4,12 3,28", "M 16,2 Q 34,10 37,28"],
}


def bang_look(c, n):
    l, r = FRINGE_SIDES.get(n, (60, 60))
    outline = CAP.format(l=l, r=r) + FRINGE_EDGE[n] + " Z"
    c.path(outline, fill=grey(HAIR_FILL))
    # A light rim inside the dark edge: where the fringe meets the forehead one of the two stands
    # apart from every skin tone, whatever the hair colour (their offsets alone can be close).
    rim = map_points("M" + FRINGE_EDGE[n][1:], lambda x, y: (x, y - 3.5))
    c.path(rim, stroke=grey(HAIR_LIGHT), sw=4)
    c.path(outline, stroke=grey(LINE), sw=2.5)
    if n == 3:
        c.path("M 0,-4 L 0,12", stroke=grey(LINE), sw=2.5)
    if n == 2:
        c.path("M -30,40 Q -14,26 10,26", stroke=grey(HAIR_SHADE), sw=3)
    c.path(FRINGE_SHINE[n], stroke=grey(HAIR_LIGHT), sw=4.5)
    grooves(c, FRINGE_STREAKS[n])


def bang_hl_look(c, n):
    streaks(c, FRINGE_STREAKS[n])


def grooves(c, paths):
    """The hair's darker strands where the streaks lie: texture without them, an edge that
    keeps a pale streak apart from pale hair with them."""
    for d in paths:
        c.path(strand(d, STREAK_W + 5), fill=grey(HAIR_SHADE))


# ---- garments -------------------------------------------------------------------------------

def tones(base, dark_line=False):
    """Line, shadow, base, highlight of a garment colour. dark_line: an outline near black, for
    the styles that an exception tints almost white (offsets of 200 and more): it then shows as
    a lavender edge round the white."""
    if dark_line:
        return shade(base, 0.1), shade(base, 0.62), base, light(base, 0.38)
    # a dark line keeps the outline of the white variants (offsets near 200) in sight
    return shade(base, 0.36), shade(base, 0.8), base, light(base, 0.38)


def cloth(c, d, base, sw=2.5):
    c.path(d, fill=base, stroke=tones(base)[0], sw=sw)


def top_path(hem, neck="round", flare=0.0):
    """The body of a top from the shoulders to the hem (a hem below 200 is a crop)."""
    if hem >= 200:
        x = 41 + flare
        sides = f"C -41,160 -40,178 -40,196 L {-x:g},{hem} Q 0,{hem + 5} {x:g},{hem} L 40,196 C 40,178 41,160 43,150"
    else:
        sides = f"L -42,{hem} Q 0,{hem + 4} 42,{hem} L 43,150"
    close = {"round": "Q 0,142 -12,127", "v": "L 0,152 L -12,127", "high": "Q 0,134 -12,127",
             "square": "L 14,140 L -14,140 L -12,127"}[neck]
    return f"M -12,127 L -36,130 Q -46,135 -43,150 {sides} Q 45,135 36,130 L 12,127 {close} Z"


def tank_path(hem, flare=0.0):
    x = 41 + flare
    return (f"M -14,132 L -24,129 Q -30,140 -34,152 Q -41,170 -40,196 L {-x:g},{hem} "
            f"Q 0,{hem + 5} {x:g},{hem} L 40,196 Q 41,170 34,152 Q 30,140 24,129 L 14,132 "
            f"Q 0,148 -14,132 Z")


def sleeves(c, f, base, extra=3.0, flare=0.0, cuff=None):
    line, shadow, _, hi = tones(base)
    for side in SIDES:
        c.path(arm_path(0.0, f, extra, side, flare=flare), fill=base, stroke=line, sw=2.5)
        (x, y), w = arm_at(f * 0.5)
        d = f"M {x + w * 0.2:g},{y - 6:g} Q {x + w * 0.5:g},{y:g} {x + w * 0.4:g},{y + 6:g}"
        if f > 0.4:
            c.path(d if side > 0 else mirror_d(d), stroke=hi, sw=3)
        if cuff:
            c.path(arm_path(max(0.0, f - 0.06), f, extra + 0.6, side, flare=flare),
                   fill=cuff, stroke=line, sw=2)


def puff_sleeves(c, base):
    line, shadow, _, hi = tones(base)
    for side in SIDES:
        d = "M 30,132 Q 50,126 54,146 Q 56,160 46,164 Q 38,158 34,160 Q 28,146 30,132 Z"
        c.path(d if side > 0 else mirror_d(d), fill=base, stroke=line, sw=2.5)
        d = "M 40,138 Q 48,142 48,152"
        c.path(d if side > 0 else mirror_d(d), stroke=hi, sw=3)


def torso_shading(c, base, hem):
    line, shadow, _, hi = tones(base)
    # a shadow down one side and a sheen on the other: one tone each
    c.path(f"M 30,150 Q 36,180 34,{hem - 4} L 40,{hem - 2} Q 41,180 40,156 Z", fill=shadow)
    c.path("M -30,148 Q -34,160 -32,176", stroke=hi, sw=3.5)


def star_points(cx, cy, r, inner=0.45, n=5):
    pts = []
    for k in range(2 * n):
        a = -math.pi / 2 + k * math.pi / n
        rr = r if k % 2 == 0 else r * inner
        pts.append((round(cx + rr * math.cos(a), 2), round(cy + rr * math.sin(a), 2)))
    return pts


def heart(c, cx, cy, s, fill, **st):
    c.path(f"M {cx:g},{cy + s:g} C {cx - 1.6 * s:g},{cy - 0.2 * s:g} {cx - 0.8 * s:g},{cy - 1.3 * s:g} "
           f"{cx:g},{cy - 0.45 * s:g} C {cx + 0.8 * s:g},{cy - 1.3 * s:g} {cx + 1.6 * s:g},{cy - 0.2 * s:g} "
           f"{cx:g},{cy + s:g} Z", fill=fill, **st)


def skirt_path(w, hem, top=194, waist=38, drop=7):
    return (f"M {-waist},{top} L {waist},{top} Q {waist + (w - waist) * 0.4:g},{(top + hem) / 2:g} "
            f"{w},{hem} Q 0,{hem + drop} {-w},{hem} Q {-waist - (w - waist) * 0.4:g},{(top + hem) / 2:g} "
            f"{-waist},{top} Z")


def skirt(c, base, w, hem, top=194, waist=38, folds=True):
    line, shadow, _, hi = tones(base)
    cloth(c, skirt_path(w, hem, top, waist), base)
    if folds:
        for x0, x1 in ((-14, -26), (14, 26)):
            c.path(f"M {x0},{top + 14} Q {(x0 + x1) / 2:g},{(top + hem) / 2:g} {x1:g},{hem - 2}",
                   stroke=shadow, sw=2.5)
        c.path(f"M {-waist + 6},{top + 12} Q {-waist - 2:g},{(top + hem) / 2:g} {-w + 10:g},{hem - 6}",
               stroke=hi, sw=3)


def bow(c, cx, cy, s, base):
    line, shadow, _, hi = tones(base)
    for side in SIDES:
        c.path(f"M {cx:g},{cy:g} Q {cx + side * 1.2 * s:g},{cy - 1.5 * s:g} {cx + side * 2.1 * s:g},{cy - s:g} "
               f"Q {cx + side * 2.5 * s:g},{cy:g} {cx + side * 2.1 * s:g},{cy + s:g} "
               f"Q {cx + side * 1.2 * s:g},{cy + 1.5 * s:g} {cx:g},{cy:g} Z", fill=base, stroke=line, sw=2)
    c.circle(cx, cy, s * 0.55, fill=hi, stroke=line, sw=2)


def top_look(c, n):
    base = TOP_COLOURS[n - 1]
    line, shadow, _, hi = tones(base)
    mark = light(base, 0.62)
    if n == 1:  # t-shirt with a star
        cloth(c, top_path(238), base)
        torso_shading(c, base, 238)
        sleeves(c, 0.32, base, flare=1.5)
        c.path("M -12,127 Q 0,142 12,127", stroke=shadow, sw=4)
        c.poly(star_points(0, 178, 12), fill=mark, stroke=shade(mark, 0.8), sw=2)
    elif n == 2:  # striped tank top
        cloth(c, tank_path(236), base)
        torso_shading(c, base, 236)
        for y, w in ((200, 40), (216, 40.5)):
            c.path(f"M {-w},{y} Q 0,{y + 4} {w},{y} L {w},{y + 7} Q 0,{y + 11} {-w},{y + 7} Z",
                   fill=mark)
        c.path("M -14,132 Q 0,148 14,132", stroke=shadow, sw=3)
    elif n == 3:  # long sleeves with a heart
        cloth(c, top_path(240, "high"), base)
        torso_shading(c, base, 240)
        sleeves(c, 0.96, base, extra=2.5, cuff=shadow)
        heart(c, 0, 180, 10, mark, stroke=shade(mark, 0.8), sw=2)
    elif n == 4:  # crop top with puff sleeves and dots
        cloth(c, top_path(196, "square"), base)
        c.path("M -42,188 Q 0,192 42,188 L 42,196 Q 0,200 -42,196 Z", fill=shadow)
        puff_sleeves(c, base)
        for x, y in ((-20, 160), (8, 152), (22, 174), (-6, 178), (-28, 182), (30, 150)):
            c.circle(x, y, 3.6, fill=mark)
    elif n == 5:  # blouse with a collar and buttons
        cloth(c, top_path(236, "v"), base)
        torso_shading(c, base, 236)
        sleeves(c, 0.46, base, flare=3, cuff=hi)
        for side in SIDES:
            d = "M 12,127 Q 22,130 26,142 Q 12,146 2,150 Z"
            c.path(d if side > 0 else mirror_d(d), fill=WHITE, stroke=shade(base, 0.6), sw=2)
        for y in (166, 186, 206, 224):
            c.circle(0, y, 3, fill=hi, stroke=line, sw=1.5)
    elif n == 6:  # hoodie with a pocket
        c.path("M -28,134 Q -32,110 0,110 Q 32,110 28,134 Z", fill=shadow, stroke=line, sw=2.5)
        cloth(c, top_path(246, "high"), base)
        torso_shading(c, base, 246)
        sleeves(c, 0.96, base, extra=3.5, cuff=shadow)
        c.path("M -40,236 Q 0,242 40,236 L 41,246 Q 0,252 -41,246 Z", fill=shadow, stroke=line, sw=2)
        c.path("M -22,204 L 22,204 L 28,230 L -28,230 Z", fill=shadow, stroke=line, sw=2)
        for side in SIDES:
            c.line(side * 7, 138, side * 8, 162, WHITE, sw=2.5)
            c.circle(side * 8, 164, 2.5, fill=WHITE)
    else:
        dress_look(c, n - 6, base)


def dress_look(c, k, base):
    line, shadow, _, hi = tones(base)
    mark = light(base, 0.62)
    if k == 1:  # a-line with a flower
        cloth(c, top_path(206), base)
        skirt(c, base, 64, 322, top=196, waist=40)
        torso_shading(c, base, 200)
        sleeves(c, 0.28, base, flare=2)
        c.path("M -40,194 Q 0,200 40,194 L 40,202 Q 0,208 -40,202 Z", fill=shadow, stroke=line, sw=2)
        for dx, dy in ((-6, 0), (6, 0), (0, -6), (0, 6)):
            c.circle(-28 + dx, 268 + dy, 5, fill=mark)
        c.circle(-28, 268, 3.4, fill=(255, 214, 110))
    elif k == 2:  # long gown with sparkles
        cloth(c, tank_path(206), base)
        skirt(c, base, 80, 426, top=196, waist=40)
        torso_shading(c, base, 200)
        c.path("M -40,192 Q 0,198 40,192 L 40,200 Q 0,206 -40,200 Z", fill=hi)
        for x, y, r in ((-32, 300, 7.5), (26, 350, 6.5), (-10, 392, 5.5), (40, 270, 5.5), (4, 250, 5)):
            c.poly(star_points(x, y, r, 0.35, 4), fill=mark)
    elif k == 3:  # tiered ruffles
        cloth(c, top_path(206), base)
        torso_shading(c, base, 200)
        skirt(c, base, 70, 338, top=196, waist=40, folds=False)
        for y, w in ((256, 50), (296, 62)):
            d = f"M {-w},{y}"
            for i in range(8):
                x0 = -w + i * w / 4
                d += f" Q {x0 + w / 8:g},{y + 9} {x0 + w / 4:g},{y}"
            c.path(d, stroke=shadow, sw=3)
        sleeves(c, 0.22, base, extra=4, flare=4)
        bow(c, 0, 198, 7, light(base, 0.45))
    elif k == 4:  # pinafore over a white blouse
        blouse = (236, 236, 240)
        cloth(c, top_path(206, "high"), blouse)
        sleeves(c, 0.3, blouse, flare=2)
        cloth(c, "M -24,150 L 24,150 L 36,198 L -36,198 Z", base)
        for side in SIDES:
            c.line(side * 21, 152, side * 27, 131, line, sw=8)
            c.line(side * 21, 152, side * 27, 131, base, sw=4.5)
            c.circle(side * 19, 157, 3.2, fill=hi, stroke=line, sw=1.5)
        skirt(c, base, 62, 318, top=194, waist=38)
        c.path("M -17,248 L 17,248 L 17,268 Q 0,276 -17,268 Z", fill=shadow, stroke=line, sw=2)
    elif k == 5:  # sweater dress with ribbing
        cloth(c, top_path(206, "high"), base)
        torso_shading(c, base, 200)
        cloth(c, "M -40,194 L 40,194 L 48,302 Q 0,308 -48,302 Z", base)
        c.path("M 28,210 Q 38,250 40,298 L 46,298 Q 44,250 38,204 Z", fill=shadow)
        c.path("M -48,290 Q 0,296 48,290 L 48,302 Q 0,308 -48,302 Z", fill=shadow, stroke=line, sw=2)
        sleeves(c, 0.96, base, extra=3, cuff=shadow)
        c.path("M -20,130 Q 0,144 20,130", stroke=shadow, sw=4)
        for x in (-24, -8, 8, 24):
            c.line(x, 292, x * 1.02, 302, line, sw=1.5)
    else:  # party dress with a bow and a scalloped hem
        cloth(c, top_path(206, "v"), base)
        torso_shading(c, base, 200)
        pts = " ".join(f"Q {74 - 18.5 * i - 9.25:g},{350} {74 - 18.5 * (i + 1):g},{338}" for i in range(8))
        cloth(c, f"M -40,196 L 40,196 Q 56,260 74,338 {pts} Q -56,260 -40,196 Z", base)
        c.path("M 60,300 Q 0,314 -60,300", stroke=hi, sw=3)
        puff_sleeves(c, base)
        bow(c, 0, 198, 9, light(base, 0.45))


# Base tones: saturated, bright (the strongest channel at 206, a brightness of 0.8, so that they
# sit well beside the pastel interface), with room below in the other channels, so that each
# colour offset of the cycle (+100 red, green, blue, red and blue) and the exceptions give a
# distinct, still cheerful variant.
def bright(c, top=206):
    return tuple(round(v * top / max(c)) for v in c)


RASPBERRY, SKY, CHERRY, GRAPE = (bright(c) for c in ((175, 50, 100), (60, 130, 175),
                                                     (175, 55, 70), (110, 55, 175)))
# pinks and purples keep green low: the green offset then gives gold or periwinkle, not grey
LEAF, CORAL, ORCHID, ROSE = (bright(c) for c in ((70, 155, 100), (175, 85, 90), (125, 40, 175),
                                                 (175, 70, 100)))
TOP_COLOURS = [RASPBERRY, SKY, CHERRY, GRAPE, LEAF, bright((175, 60, 120)),
               bright((175, 45, 115)), bright((90, 60, 175)), ROSE, SKY, bright((90, 120, 175)),
               ORCHID]
BOTTOM_COLOURS = [GRAPE, bright((60, 100, 175)), CORAL, LEAF, RASPBERRY, bright((70, 90, 175))]
# The leggings every dress brings (and shuffle keeps under any dress): a soft white goes with
# every dress, in each colour the bottoms' last Tint gives it.
LEGGINGS = (238, 232, 248)
SHOE_COLOURS = [RASPBERRY, CHERRY, GRAPE, CORAL, SKY, bright((175, 45, 70))]
SOCK_COLOURS = [RASPBERRY, SKY, GRAPE, LEAF]
ACCESSORY = (165, 60, 175)


def pants_path(side, hem, margin=3.0, top=194):
    """One leg of a pair of trousers, from the waist to hem."""
    ys = [y for y in (236, 270, 330, 390) if y < hem] + [hem]
    outer = [(leg_outer(y) + margin, y) for y in ys]
    inner = [(max(0.5, leg_inner(y) - margin * 0.7), y) for y in ys]
    d = f"M 0,{top} L 39,{top} L {P(outer[0])} "
    d += " ".join(f"L {P(p)}" for p in outer[1:])
    d += " " + " ".join(f"L {P(p)}" for p in reversed(inner))
    d += " L 0,252 Z"
    return d if side > 0 else mirror_d(d)


def trousers(c, base, hem, margin=3.0):
    line, shadow, _, hi = tones(base)
    for side in SIDES:
        cloth(c, pants_path(side, hem, margin), base)
        d = f"M 22,260 Q 20,{(260 + hem) / 2:g} 19,{hem - 6}"
        c.path(d if side > 0 else mirror_d(d), stroke=shadow, sw=2.5)
    # one path across the top hides the seam between the two legs at the waist
    c.path("M -39,194 L 39,194 L 38.5,236 L 0,240 L -38.5,236 Z", fill=base)
    c.path("M 0,206 L 0,248", stroke=line, sw=2)


def waistband(c, base):
    line, shadow, _, hi = tones(base)
    c.rect(-39.5, 190, 79, 9, rx=3, fill=shadow, stroke=line, sw=2)


def bottoms_look(c, n):
    if n == 60:  # leggings that go with a dress or a top
        base = LEGGINGS
        line, shadow, _, hi = tones(base)
        for side in SIDES:
            cloth(c, pants_path(side, 438, 1.2), base)
            d = "M 27,250 Q 24,340 21,426"
            c.path(d if side > 0 else mirror_d(d), stroke=hi, sw=3)
        c.path("M -39,194 L 39,194 L 38.5,236 L 0,240 L -38.5,236 Z", fill=base)
        waistband(c, base)
        return
    base = BOTTOM_COLOURS[n - 1]
    line, shadow, _, hi = tones(base)
    mark = light(base, 0.55)
    if n == 1:  # short skirt with a hem stripe
        skirt(c, base, 50, 292)
        c.path("M -49,280 Q 0,288 49,280 L 50,287 Q 0,295 -50,287 Z", fill=mark)
    elif n == 2:  # jeans
        trousers(c, base, 438)
        for side in SIDES:
            d = "M 36,204 Q 28,216 14,208"
            c.path(d if side > 0 else mirror_d(d), stroke=mark, sw=2.5)
            d = f"M {leg_outer(420) + 3:g},424 L {leg_inner(420) - 2:g},424"
            c.path(d if side > 0 else mirror_d(d), stroke=hi, sw=3)
    elif n == 3:  # shorts with cuffs
        trousers(c, base, 284, 3.5)
        for side in SIDES:
            d = f"M {leg_outer(276) + 4:g},276 L {leg_inner(276) - 2:g},276"
            c.path(d if side > 0 else mirror_d(d), stroke=mark, sw=4)
    elif n == 4:  # long skirt with dots
        skirt(c, base, 64, 404)
        for x, y in ((-22, 250), (16, 290), (-32, 344), (28, 372), (-4, 330), (38, 320), (-46, 390)):
            c.circle(x, y, 4.2, fill=mark)
    elif n == 5:  # capri pants with a side stripe
        trousers(c, base, 372)
        for side in SIDES:
            d = "M 39,232 Q 37,300 34,364"
            c.path(d if side > 0 else mirror_d(d), stroke=mark, sw=4)
    else:  # pleated skirt
        cloth(c, skirt_path(54, 302, 194, 38, 4), base)
        for x in (-32, -16, 0, 16, 32):
            c.line(x * 0.7, 202, x * 1.02, 300, line, sw=2)
        c.path("M -30,206 Q -40,250 -46,294", stroke=hi, sw=3)
    waistband(c, base)


# A shoe that covers the whole foot seen from the front.
FOOT_COVER = "M 2,447 Q 1,461 16,461.5 Q 36,462.5 38,450 Q 38,439 28,438.5 L 8,438.5 Q 2,439.5 2,447 Z"


def shoe_foot(c, n, side):
    base = SHOE_COLOURS[n - 1]
    line, shadow, _, hi = tones(base, dark_line=n == 5)
    mark = light(base, 0.6)
    m = (lambda d: d) if side > 0 else mirror_d

    def st(f=base):
        return dict(fill=f, stroke=line, sw=2.5)

    sole = (246, 244, 240)
    if n == 1:  # sneakers
        c.path(m("M 5,446 Q 4,436 14,434 L 26,434 Q 36,436 37,446 Q 38,456 30,458 L 12,458 "
                 "Q 4,456 5,446 Z"), **st())
        c.path(m("M 4,450 L 38,450 Q 38,460 30,461 L 12,461 Q 4,460 4,450 Z"), **st(sole))
        c.path(m("M 14,440 L 26,440 M 15,445 L 27,445"), stroke=mark, sw=2.5)
    elif n == 2:  # boots
        ox, ix = leg_outer(372) + 3.5, leg_inner(372) - 2.5
        c.path(m(f"M {ix:g},372 L {ox:g},372 L {leg_outer(430) + 4:g},438 Q 38,446 36,452 "
                 f"Q 34,460 24,460 L 12,460 Q 5,459 5,450 L {leg_inner(430) - 3:g},430 Z"), **st())
        c.path(m(f"M {ix:g},372 L {ox:g},372 L {ox - 0.3:g},382 L {ix + 0.2:g},382 Z"), **st(shadow))
        c.path(m("M 30,392 Q 32,410 31,428"), stroke=hi, sw=3)
        c.path(m("M 5,454 L 36,454"), stroke=line, sw=2)
    elif n == 3:  # ballet flats with an ankle strap
        ax0, ax1 = leg_inner(426) - 2, leg_outer(426) + 2
        c.path(m(f"M {ax0:g},424 L {ax1:g},424 L {ax1:g},430 L {ax0:g},430 Z"), **st())
        c.path(m(f"M 19,430 L 19,442"), stroke=line, sw=5)
        c.path(m(f"M 19,430 L 19,442"), stroke=base, sw=2.5)
        c.path(m(FOOT_COVER), **st())
        c.path(m("M 7,446 Q 20,440 33,446"), stroke=shadow, sw=3)
        c.circle(side * 20, 445, 3.2, fill=mark, stroke=line, sw=1.5)
    elif n == 4:  # sandals with an ankle strap
        ax0, ax1 = leg_inner(428) - 2, leg_outer(428) + 2
        c.path(m(f"M {ax0:g},426 L {ax1:g},426 L {ax1:g},431 L {ax0:g},431 Z"), **st())
        c.path(m("M 21,431 L 21,438"), stroke=base, sw=3.5)
        c.path(m("M 6,455 Q 6,451 12,451 L 30,451 Q 36,451 36,456 Q 36,461 30,461 L 12,461 "
                 "Q 6,461 6,455 Z"), **st())
        c.path(m("M 10,444 L 32,448 M 11,450 L 33,446"), stroke=base, sw=4)
        c.path(m("M 10,444 L 32,448 M 11,450 L 33,446"), stroke=hi, sw=1.5)
        c.path(m("M 12,436 Q 21,441 30,436"), stroke=base, sw=3.5)
    elif n == 5:  # high tops with laces
        ox, ix = leg_outer(414) + 3, leg_inner(414) - 2
        c.path(m(f"M {ix:g},414 L {ox:g},414 L {leg_outer(436) + 5:g},440 Q 38,446 37,452 "
                 f"Q 36,460 28,460 L 12,460 Q 4,459 5,450 L {leg_inner(436) - 3:g},436 Z"), **st())
        c.path(m("M 4,452 L 38,452 Q 38,462 30,462 L 12,462 Q 4,462 4,452 Z"), **st(sole))
        c.circle(side * 31, 424, 4, fill=WHITE, stroke=line, sw=1.5)
        for y in (422, 430, 438):  # laces in the line colour: they stay on white shoes
            c.path(m(f"M 15,{y} L 23,{y + 2}"), stroke=line, sw=2)
    else:  # mary janes
        c.path(m(FOOT_COVER), **st())
        c.path(m("M 8,441 L 33,441"), stroke=line, sw=5.5)
        c.path(m("M 8,441 L 33,441"), stroke=base, sw=3)
        c.circle(side * 28, 441, 2.8, fill=mark, stroke=line, sw=1.2)
        c.path(m("M 12,452 Q 20,456 28,452"), stroke=hi, sw=2.5)


def shoes_look(c, n):
    for side in SIDES:
        shoe_foot(c, n, side)


# A sock's foot is the foot seen from the front, a little larger, so that no skin shows round it.
SOCK_FOOT = "M 2.5,446 Q 1.5,459.5 16,460 Q 35,461 36.8,450 Q 37,439 28,438.5 L 8,438.5 Q 2.5,439.5 2.5,446 Z"


def sock_tube(top, bottom, pad=1.6):
    """The right leg's sock from `top` down to `bottom`, its edges `pad` outside the leg."""
    ys = [top] + [y for y in (270, 330, 390) if top < y < bottom] + [bottom]
    outer = [(leg_outer(y) + pad, y) for y in ys]
    inner = [(max(0.8, leg_inner(y) - pad), y) for y in ys]
    return ("M " + " L ".join(P(p) for p in outer) + " L " +
            " L ".join(P(p) for p in reversed(inner)) + " Z")


# The toes of a sock, below its seam: knitted in a second tone, as socks are (a shoe has none).
SOCK_TOE = "M 4.2,451 Q 19,456 34.6,451 Q 34,460 16,460 Q 4,459.5 4.2,451 Z"


def ribs(c, m, top, height, line):
    """The knitted ribs of a sock's cuff: short lines down the band."""
    ox, ix = leg_outer(top) + 1.6, max(0.8, leg_inner(top) - 1.6)
    for k in range(1, 5):
        x = ix + (ox - ix) * k / 5
        c.path(m(f"M {x:g},{top + 2} L {x:g},{top + height - 2}"), stroke=line, sw=1.3, op=0.7)


def socks_look(c, n):
    base = SOCK_COLOURS[n - 1]
    line, shadow, _, hi = tones(base, dark_line=n == 1)
    mark = light(base, 0.62) if n != 3 else (250, 250, 250)
    top = {1: 426, 2: 334, 3: 262, 4: 386}[n]
    for side in SIDES:
        m = (lambda d: d) if side > 0 else mirror_d
        c.path(m(SOCK_FOOT), fill=base, stroke=line, sw=2.5)
        c.path(m(sock_tube(top, 444)), fill=base, stroke=line, sw=2.5)
        # one fill over the join hides the two outlines where leg and foot meet
        c.path(m(f"M {leg_inner(436) - 0.2:g},434 L {leg_outer(436) + 0.2:g},434 L 34,446 "
                 f"L 5,446 Z"), fill=base)
        c.path(m(SOCK_TOE), fill=mark if n != 3 else hi)
        c.path(m("M 5,451 Q 19,456 34,451"), stroke=shadow, sw=2)  # the toes' seam
        ox, ix = leg_outer(top) + 1.6, max(0.8, leg_inner(top) - 1.6)
        if n == 1:  # a frill at the top
            d = f"M {ox + 1:g},{top}"
            for k in range(4):
                x0 = ox - (ox - ix) * k / 4
                x1 = ox - (ox - ix) * (k + 1) / 4
                d += f" Q {(x0 + x1) / 2:g},{top - 7} {x1:g},{top}"
            c.path(m(d), fill=mark, stroke=line, sw=2)
        elif n == 2:  # knee socks with a ribbed band
            c.path(m(sock_tube(top, top + 14)), fill=shadow, stroke=line, sw=2)
            ribs(c, m, top, 14, line)
            c.path(m("M 22,356 Q 20,390 20,430"), stroke=hi, sw=3)
        elif n == 3:  # striped tights: each stripe a band within the leg's edges
            for y in range(top + 16, 426, 22):
                c.path(m(sock_tube(y - 3.5, y + 3.5, 0.4)), fill=mark)
        else:  # mid-calf socks with a soft ribbed cuff and dots
            c.path(m(sock_tube(top, top + 14)), fill=mark, stroke=line, sw=2)
            ribs(c, m, top, 14, shadow)
            for y, dx in ((410, -3), (424, 4), (438, -2)):
                c.circle(side * (19 + dx), y, 2.6, fill=mark)
    if n == 3:  # tights join at the top, under the bottoms
        c.path(f"M {-leg_outer(top) - 1.6:g},{top} L {leg_outer(top) + 1.6:g},{top} "
               f"L {leg_outer(top + 14) + 1.6:g},{top + 14} L {-leg_outer(top + 14) - 1.6:g},{top + 14} Z",
               fill=base)


def earring_shapes(c):
    """A hoop with a heart drop, hanging from the lobe at the origin."""
    base = ACCESSORY
    line, _, _, hi = tones(base)
    gold, gold_line = (240, 200, 100), (176, 130, 40)
    c.circle(0, 5, 5, stroke=gold_line, sw=4)
    c.circle(0, 5, 5, stroke=gold, sw=2)
    heart(c, 0, 18, 7, base, stroke=line, sw=2)
    c.circle(-2.2, 15.5, 1.6, fill=hi)


def extra_look(c, n):
    base = ACCESSORY
    line, shadow, _, hi = tones(base)
    gold, gold_line = (240, 200, 100), (176, 130, 40)
    if n == 1:  # necklace with a heart pendant
        c.path("M -21,131 Q 0,164 21,131", stroke=gold_line, sw=2.5)
        for x, y in ((-17, 141), (-10, 149), (10, 149), (17, 141)):
            c.circle(x, y, 3.6, fill=base, stroke=line, sw=1.8)
        heart(c, 0, 158, 7.5, base, stroke=line, sw=2)
        c.circle(-2.5, 155, 1.8, fill=hi)
    elif n == 2:  # drop earrings: one drawing on each ear, which the item shows close up
        for side in SIDES:
            c.use("look_earring", "earring", side * 56, 84, sx=side, sy=1)
    elif n == 3:  # round glasses
        for side in SIDES:
            c.circle(side * EYE_X, 70, 17.5, fill=light(base, 0.75), fop=0.25, stroke=line, sw=3.5)
            c.path(f"M {side * 38},66 L {side * 54},62", stroke=line, sw=3)
            c.path(f"M {side * 30},60 Q {side * 27},57 {side * 23},57", stroke=WHITE, sw=2.5, op=0.8)
        c.path("M -5,66 Q 0,61 5,66", stroke=line, sw=3)
    elif n == 4:  # hair bow
        bow(c, 34, 14, 11, base)
        c.path("M 30,18 Q 26,30 22,36 M 38,18 Q 42,30 46,34", stroke=line, sw=3)
    elif n == 5:  # tiara
        c.path("M -28,10 L -32,-10 L -16,0 L 0,-22 L 16,0 L 32,-10 L 28,10 Q 0,2 -28,10 Z",
               fill=gold, stroke=gold_line, sw=2.5)
        for x, y, r in ((0, -6, 4), (-18, 4, 3), (18, 4, 3)):
            c.circle(x, y, r, fill=base, stroke=line, sw=1.5)
        c.circle(-1.2, -7.2, 1.3, fill=WHITE)
    else:  # handbag on the right hand
        c.path("M 60,260 Q 74,226 88,260", stroke=line, sw=4)
        c.path("M 60,260 Q 74,226 88,260", stroke=base, sw=1.5)
        c.path("M 54,262 Q 54,254 62,254 L 86,254 Q 94,254 94,262 L 96,286 Q 96,294 88,294 "
               "L 60,294 Q 52,294 52,286 Z", fill=base, stroke=line, sw=2.5)
        c.path("M 54,266 Q 74,278 94,266", fill="none", stroke=line, sw=2)
        c.circle(74, 273, 3.2, fill=gold, stroke=gold_line, sw=1.2)
        c.path("M 58,282 Q 60,290 68,290", stroke=hi, sw=2.5)


def icon_eyes_shapes(c):
    """Simple eyes for small pictures of the doll's face."""
    for side in SIDES:
        c.ellipse(side * 22, 70, 11, 13, fill=(60, 40, 56))
        c.circle(side * 22 - 4, 65, 4, fill=WHITE)


def hit_shapes(c):
    gold, gold_line = (255, 212, 96), (220, 150, 40)
    # kept within 110 units of the centre line, like the rest of the doll, and clear of the head
    for x, y, r in ((-98, 30, 11), (98, 74, 9), (-100, 194, 9), (98, 226, 11), (-98, 352, 10),
                    (100, 392, 9)):
        c.poly(star_points(x, y, r), fill=gold, stroke=gold_line, sw=2)
    for x, y, col in ((-86, 112, (255, 150, 190)), (88, 142, (150, 214, 196)),
                      (-90, 282, (196, 176, 240)), (86, 302, (255, 150, 190)),
                      (-82, 432, (150, 214, 196)), (84, 452, (196, 176, 240))):
        c.circle(x, y, 4.5, fill=col)


# ---- the keepsake: the result screen's and the picture's framed backdrop ---------------------

RESULT_X = facts.position("result")[0]  # where the result screen puts the doll
GRADIENTS = [
    f'<radialGradient id="grad_keepsake" gradientUnits="userSpaceOnUse" cx="{RESULT_X}" cy="300" r="520">'
    '<stop offset="0" stop-color="#fff6fb"/><stop offset="1" stop-color="#f3d6f2"/></radialGradient>',
]
BUNTING = [(255, 150, 190), (196, 176, 240), (150, 214, 196), (255, 214, 120)]
TWINKLE_FRAMES = 16
# On the card, clear of its frame round the doll (x 264 to 546) and of the rosette; one above the
# result panel, which covers the card's left part on screen.
TWINKLE_SPOTS = [(576, 80), (770, 70), (584, 330), (770, 300), (612, 450), (586, 560),
                 (770, 440), (676, 96), (700, 330), (740, 520), (566, 200), (650, 540),
                 (214, 62), (606, 26), (704, 586)]


# The keepsake's card covers the whole picture; on the result screen the result panel (x 12 to 252,
# y 84 to 578) stands on its left part, and the frame and the rosette lie beside the panel. The
# doll, at the result screen's place and zoom, spans x 295 to 515 and y 75 (a bun) to 583 (her
# shoes): the frame's opening holds her with a margin all round.
PICTURE = (0, 0, 800, 600)
OPENING = (278, 62, 532, 591)


def keepsake_shapes(c):
    x = RESULT_X
    x0, y0, x1, y1 = PICTURE
    # full bleed: a rounded card would leave the picture's white in its corners
    c.rect(x0, y0, x1 - x0, y1 - y0, fill="url(#grad_keepsake)")
    c.rect(x0 + 4, y0 + 4, x1 - x0 - 8, y1 - y0 - 8, rx=22, stroke=(236, 150, 186), sw=4)
    c.rect(x0 + 12, y0 + 12, x1 - x0 - 24, y1 - y0 - 24, rx=16, stroke=(255, 255, 255), sw=3,
           op=0.8)
    # soft polka dots on the wall
    for row, y in enumerate(range(y0 + 44, y1 - 20, 60)):
        for dx in range(x0 + 30 + (row % 2) * 30, x1 - 20, 60):
            c.circle(dx, y, 5, fill=(255, 255, 255), op=0.55)
    # bunting across the top, behind the frame
    c.path(f"M {x0 + 22},{y0 + 22} Q {x0 + 150},{y0 + 54} {x0 + 250},{y0 + 30} "
           f"Q {x + 60},{y0 + 6} {x + 180},{y0 + 26} Q {x1 - 120},{y0 + 40} {x1 - 22},{y0 + 24}",
           stroke=(206, 120, 160), sw=2.5)
    for i in range(17):
        t = i / 16
        bx = x0 + 38 + (x1 - x0 - 76) * t
        by = y0 + 22 + 10 * math.sin(3 * math.pi * t)
        col = BUNTING[i % 4]
        c.poly([(bx - 15, by - 2), (bx + 15, by - 2), (bx, by + 24)], fill=col,
               stroke=shade(col, 0.75), sw=2)
    # the left part: a garland of hearts and stars under where the result panel stands
    for hx, hy, k, col in ((70, 130, 16, (255, 150, 190)), (196, 196, 12, (150, 214, 196)),
                           (92, 300, 13, (196, 176, 240)), (210, 404, 16, (255, 150, 190)),
                           (60, 480, 12, (255, 214, 120)), (170, 556, 13, (196, 176, 240))):
        heart(c, hx, hy, k, col, stroke=shade(col, 0.72), sw=2)
    for sx, sy, r in ((150, 96, 12), (40, 214, 10), (226, 290, 11), (130, 420, 9),
                      (236, 506, 10), (48, 566, 9)):
        c.poly(star_points(sx, sy, r), fill=(255, 214, 110), stroke=(222, 150, 40), sw=2)
    for i in range(20):  # confetti, left of the frame
        cx = x0 + 30 + (i * 97 + 23) % (OPENING[0] - 14 - x0 - 50)
        cy = y0 + 70 + (i * 113) % (y1 - y0 - 110)
        col = BUNTING[(i + 1) % 4]
        if i % 3:
            c.rect(cx - 4, cy - 2.5, 8, 5, rx=1.5, fill=col)
        else:
            c.circle(cx, cy, 3.5, fill=col)
    # the frame around the doll: a gold edge, a cream mat, a lilac picture
    ox0, oy0, ox1, oy1 = OPENING
    c.rect(ox0 - 14, oy0 - 14, ox1 - ox0 + 28, oy1 - oy0 + 21, rx=22, fill=(250, 206, 120),
           stroke=(214, 150, 60), sw=3)
    c.rect(ox0 - 7, oy0 - 7, ox1 - ox0 + 14, oy1 - oy0 + 11, rx=16, fill=(255, 248, 236),
           stroke=(236, 190, 120), sw=2)
    c.rect(ox0, oy0, ox1 - ox0, oy1 - oy0, rx=12, fill=(236, 226, 252), stroke=(210, 190, 236),
           sw=2)
    c.ellipse(x, 330, 108, 220, fill=(255, 255, 255), op=0.5)
    for k in range(6):
        c.rect(ox0 + 8 + k * 42, oy0, 18, oy1 - oy0, fill=(255, 255, 255), op=0.16)
    c.ellipse(x, 577, 100, 8, fill=(255, 196, 220), stroke=(238, 150, 186), sw=2.5)  # her rug
    for cx in (ox0 - 14, ox1 + 14):
        heart(c, cx, oy0 - 14, 11, (255, 128, 170), stroke=(206, 70, 120), sw=2)
    # a rosette on the right: the reward
    rx, ry = 672, 196
    for side in (-1, 1):
        c.poly([(rx + side * 10, ry + 30), (rx + side * 40, ry + 112), (rx + side * 24, ry + 104),
                (rx + side * 14, ry + 122), (rx + side * 2, ry + 40)],
               fill=(255, 128, 170) if side < 0 else (196, 150, 240), stroke=(176, 80, 140), sw=2.5)
    for k in range(16):
        a = k * math.pi / 8
        c.circle(rx + 64 * math.cos(a), ry + 64 * math.sin(a), 17, fill=(255, 176, 206),
                 stroke=(214, 110, 160), sw=2)
    c.circle(rx, ry, 64, fill=(255, 206, 226), stroke=(214, 110, 160), sw=2.5)
    c.circle(rx, ry, 52, fill=(255, 246, 230), stroke=(236, 190, 120), sw=2.5)
    c.poly(star_points(rx, ry - 16, 15), fill=(255, 210, 90), stroke=(222, 150, 40), sw=2)
    c.text(rx, ry + 22, "Fabulous!", 20, (150, 70, 130))
    # hearts and stars in the free corners
    for hx, hy, k, col in ((606, 400, 14, (255, 150, 190)), (740, 470, 18, (196, 176, 240)),
                           (720, 380, 10, (150, 214, 196)), (600, 500, 12, (255, 214, 120))):
        heart(c, hx, hy, k, col, stroke=shade(col, 0.72), sw=2)
    for sx, sy, r in ((580, 110, 10), (760, 130, 12), (680, 440, 8)):
        c.poly(star_points(sx, sy, r), fill=(255, 214, 110), stroke=(222, 150, 40), sw=2)
    for i in range(24):  # confetti, beside the frame
        cx = ox1 + 30 + (i * 151 + 37) % (x1 - ox1 - 50)
        cy = y0 + 70 + (i * 89) % (y1 - y0 - 170)
        col = BUNTING[i % 4]
        if i % 3:
            c.rect(cx - 4, cy - 2.5, 8, 5, rx=1.5, fill=col)
        else:
            c.circle(cx, cy, 3.5, fill=col)


def twinkle_shapes(c):
    pts = []
    for k in range(8):
        a = -math.pi / 2 + k * math.pi / 4
        r = 16 if k % 2 == 0 else 4
        pts.append((round(r * math.cos(a), 2), round(r * math.sin(a), 2)))
    c.poly(pts, fill=(255, 255, 255), stroke=(255, 206, 110), sw=1.5)
    c.circle(0, 0, 3.5, fill=(255, 226, 140))


def logo_shapes(c):
    c.rect(572, 522, 198, 50, rx=18, fill=(255, 246, 230), stroke=(236, 150, 186), sw=2.5)
    c.poly(star_points(600, 547, 13), fill=(255, 200, 80), stroke=(222, 150, 40), sw=2)
    c.text(682, 556, "Dress Up!", 26, (150, 70, 130))


def twinkles(reg):
    """A loop of twinkles that grow and fade, each in its own phase: it plays wherever it is
    placed, since nothing holds it. The result panel shows it, outside the picture, so that a
    saved picture does not depend on the moment of the press."""
    s = reg.symbol("keepsake_twinkles")
    for k in range(TWINKLE_FRAMES):
        c = s.state()
        for j, (x, y) in enumerate(TWINKLE_SPOTS):
            phase = (k / TWINKLE_FRAMES + j * 0.37) % 1
            size = round((0.15 + 1.0 * math.sin(math.pi * phase)) * 20) / 20  # few scales to cache
            c.use("keepsake_twinkle", f"twinkle{j + 1:02}", x, y, size)
    return s.id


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
    hairstyles, mouths = facts.layer_states("hair"), facts.layer_states("lips")
    styles = {word: facts.styles(word) for word in ("bottoms", "shoes", "socks")}
    accessories = facts.item_count("extra")
    for n in range(1, hairstyles + 1):
        LOOKS["hair", n] = look_symbol(reg, f"look_hair_{n}", hair_look, n)
        LOOKS["hair_hl", n] = look_symbol(reg, f"look_hair_hl_{n}", hair_hl_look, n)
        LOOKS["bang", n] = look_symbol(reg, f"look_bang_{n}", bang_look, n)
        LOOKS["bang_hl", n] = look_symbol(reg, f"look_bang_hl_{n}", bang_hl_look, n)
    for n in range(1, mouths + 1):
        LOOKS["lips", n] = look_symbol(reg, f"look_lips_{n}", lips_look, n)
        LOOKS["teeth", n] = look_symbol(reg, f"look_teeth_{n}", teeth_look, n)
    for n in range(1, TOPS_LOOKS + 1):
        LOOKS["tops", n] = look_symbol(reg, f"look_tops_{n:02}", top_look, n)
    for n in list(range(1, styles["bottoms"] + 1)) + [BOTTOMS_UNDER_DRESS]:
        LOOKS["bottoms", n] = look_symbol(reg, f"look_bottoms_{n:02}", bottoms_look, n)
    for n in range(1, styles["shoes"] + 1):
        LOOKS["shoes", n] = look_symbol(reg, f"look_shoes_{n:02}", shoes_look, n)
    for n in range(1, styles["socks"] + 1):
        LOOKS["socks", n] = look_symbol(reg, f"look_socks_{n:02}", socks_look, n)
    for n in range(1, accessories + 1):
        if n == 2:
            look_symbol(reg, "look_earring", earring_shapes)
        LOOKS["extra", n] = look_symbol(reg, f"look_extra_{n:02}", extra_look, n)

    look_symbol(reg, "doll_head", head_shapes)
    look_symbol(reg, "doll_underwear", underwear_shapes)
    look_symbol(reg, "doll_skin", skin_body_shapes)
    look_symbol(reg, "doll_iris", iris_shapes)
    look_symbol(reg, "doll_eyeshadow", eyeshadow_shapes)
    look_symbol(reg, "doll_eyebrows", eyebrow_shapes)
    look_symbol(reg, "doll_nose", nose_shapes)
    look_symbol(reg, "doll_hit", hit_shapes)
    look_symbol(reg, "icon_doll_eyes", icon_eyes_shapes)
    eyes = reg.symbol("doll_eyes")
    eyes_shapes(eyes.state(), "doll_iris", "doll_eyeshadow")

    for layer in ("hair", "hair_hl", "bang", "bang_hl"):
        layer_symbol(reg, f"doll_{layer}", [LOOKS[layer, n] for n in range(1, hairstyles + 1)])
    for layer in ("lips", "teeth"):
        layer_symbol(reg, f"doll_{layer}", [LOOKS[layer, n] for n in range(1, mouths + 1)])
    def looks(layer, count):
        return [LOOKS[layer, n] for n in range(1, count + 1)]

    layer_symbol(reg, "doll_tops", cycle(looks("tops", TOPS_LOOKS), WEARABLE_STATES, {EMPTY: None}))
    layer_symbol(reg, "doll_bottoms",
                 cycle(looks("bottoms", styles["bottoms"]), WEARABLE_STATES,
                       {BOTTOMS_UNDER_DRESS: LOOKS["bottoms", BOTTOMS_UNDER_DRESS], EMPTY: None}))
    for layer in ("shoes", "socks"):
        layer_symbol(reg, f"doll_{layer}",
                     cycle(looks(layer, styles[layer]), WEARABLE_STATES, {EMPTY: None}))
    for n in range(1, accessories + 1):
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

    look_symbol(reg, "keepsake_backdrop", keepsake_shapes)
    look_symbol(reg, "keepsake_logo", logo_shapes)
    look_symbol(reg, "keepsake_twinkle", twinkle_shapes)
    twinkles(reg)
    logo = reg.symbol("logo_print_mc")
    c = logo.state()  # 1: the keepsake behind the doll, in the picture and on the result screen
    c.use("keepsake_backdrop", "backdrop")
    c.use("keepsake_logo", "logo")
    logo.state()  # 2: the dressing look, without the logo

    # logo_print lies behind the doll: its state 1 is the picture's framed backdrop
    scenario = reg.symbol("scenario_1")
    c = scenario.state()
    c.use("logo_print_mc", "logo_print")
    c.use("body_mc_3", "body", DOLL_X, DOLL_Y)

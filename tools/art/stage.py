"""The stage root and the intro: the backdrop and its sparkle loop, the play button's overlay
with the outbound views, the intro credits panel, the sound toggle and the link checker."""

import math

from svgkit import light, shade
from ui import (ACCENT, CREAM, CREAM_LINE, LABEL, LILAC, MINT, PINK, PLUM, WHITE, button,
                icon_play, speaker)
from screens import credits_card
import doll
from doll import star_points
from svgkit import tint_ct
from wardrobe import look_icon

GRADIENTS = [
    '<linearGradient id="grad_wall" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="470">'
    '<stop offset="0" stop-color="#ffdcea"/><stop offset="1" stop-color="#fff4ef"/></linearGradient>',
]

INTRO_FRAMES = 24
# Where the zoomed doll and the intro card leave the wall free: the band above her head, the
# strip between the curtain and her hair, the gap by the card.
SPARKLE_SPOTS = [(110, 40), (190, 78), (270, 34), (350, 70), (420, 40), (40, 150), (86, 250),
                 (30, 520), (440, 250), (440, 560), (160, 100), (380, 104)]


def backdrop(reg):
    s = reg.symbol("backdrop_room")
    c = s.state()
    c.rect(0, 0, 800, 470, fill="url(#grad_wall)")
    for x in range(30, 800, 80):
        c.rect(x, 0, 26, 440, fill=WHITE, op=0.22)
    c.rect(0, 438, 800, 34, fill=(250, 212, 228))
    c.line(0, 438, 800, 438, (232, 176, 200), sw=3)
    c.rect(0, 470, 800, 130, fill=(244, 222, 194))
    for y in (500, 536, 574):
        c.line(0, y, 800, y, (228, 198, 160), sw=2.5)
    for x, y in ((120, 470), (330, 500), (90, 536), (260, 574), (410, 536)):
        c.line(x, y, x, y + (30 if y < 574 else 22), (228, 198, 160), sw=2.5)
    # mirror behind the doll
    c.ellipse(225, 256, 132, 204, fill=(252, 222, 160), stroke=(222, 172, 96), sw=4)
    c.ellipse(225, 256, 114, 186, fill=(216, 236, 248), stroke=(196, 214, 232), sw=2.5)
    c.line(150, 150, 200, 96, WHITE, sw=8, op=0.6)
    c.line(146, 200, 222, 116, WHITE, sw=5, op=0.5)
    c.rect(0, 0, 800, 12, fill=shade(LILAC, 0.9))
    # rug under the doll's feet
    c.ellipse(225, 580, 150, 17, fill=(255, 196, 220), stroke=(238, 150, 186), sw=2.5)
    return s.id


def curtain(reg):
    """The curtain at the left edge, drawn from x 0 so that it breathes about the wall's edge."""
    c = reg.symbol("room_curtain").state()
    # starts below y 0, so that its outline stays out of the ad band
    c.path("M 0,2 L 74,2 Q 40,250 66,410 Q 50,410 44,420 Q 36,446 50,470 L 0,470 Z",
           fill=LILAC, stroke=shade(LILAC, 0.7), sw=3)
    c.path("M 22,20 Q 12,200 20,460", stroke=light(LILAC, 0.4), sw=5)
    c.ellipse(52, 414, 16, 8, fill=(255, 210, 110), stroke=(222, 160, 60), sw=2.5)
    c.rect(0, 0, 80, 12, fill=shade(LILAC, 0.9))  # under the rail
    return "room_curtain"


def glint(reg):
    """A gleam of light that crosses the mirror's glass."""
    c = reg.symbol("mirror_glint").state()
    c.path("M -22,14 L 14,-22 Q 20,-26 22,-20 L -14,20 Q -20,26 -22,14 Z", fill=WHITE, op=0.8)
    c.path("M -4,22 L 18,0", stroke=WHITE, sw=4, op=0.6)
    return "mirror_glint"


# The room's own life, on every screen: twinkles where neither the doll nor a panel covers the
# wall, a curtain that breathes, a gleam across the mirror; it lies outside the picture. Each
# look is held for a second, so that the runtime sleeps through the repeated ticks (a look costs
# a frame drawn and shown: the idle dressing screen stays under 1 % of a core on a desktop). The
# loop lasts two seconds, as two of the intro's and six of the result's twinkles do, so that
# every screen repeats itself within those two seconds.
ROOM_LOOKS, ROOM_TICKS_PER_LOOK = 2, 24
ROOM_SPOTS = [(110, 38), (196, 24), (292, 42), (338, 96), (334, 250), (338, 400), (36, 520),
              (96, 474), (250, 22), (330, 170), (20, 584), (70, 560)]
TWINKLE_SIZES = (0.5, 1.5)  # a twinkle's size in each look, from its own phase on
GLEAM = ((168, 150, 0.75), None)  # x, y, alpha per look


def room_life(reg, spark):
    drape, gleam = curtain(reg), glint(reg)
    s = reg.symbol("room_life")
    for k in range(ROOM_LOOKS):
        for _ in range(ROOM_TICKS_PER_LOOK):
            c = s.state()
            # breathes in and out once a loop: the curtain is tall, and each step redraws it
            c.use(drape, "curtain", 0, 0, 1.02 if k == 1 else 1, 1)
            place = GLEAM[k] or GLEAM[0]
            c.use(gleam, "gleam", place[0], place[1], 1.6,
                  color=(1, 1, 1, place[2], 0, 0, 0, 0), visible=GLEAM[k] is not None)
            for j, (x, y) in enumerate(ROOM_SPOTS):
                size = TWINKLE_SIZES[(k + j) % len(TWINKLE_SIZES)]
                c.use(spark, f"twinkle{j + 1:02}", x, y, max(size, 0.1), visible=size > 0)
    return s.id


def sparkle(reg):
    s = reg.symbol("sparkle")
    c = s.state()
    pts = []
    for k in range(8):
        a = -math.pi / 2 + k * math.pi / 4
        r = 14 if k % 2 == 0 else 3.5
        pts.append((round(r * math.cos(a), 2), round(r * math.sin(a), 2)))
    c.poly(pts, fill=WHITE, op=0.95)
    c.circle(0, 0, 3, fill=(255, 236, 160))
    return s.id


def intro_screen(reg):
    bg, spark = backdrop(reg), sparkle(reg)
    room = room_life(reg, spark)
    s = reg.symbol("intro_screen_mc")
    for k in range(INTRO_FRAMES):
        c = s.state()
        c.use(bg, "backdrop")
        # the same object in every frame: it plays on while the intro holds its dressing frame
        c.use(room, "room")
        for j, (x, y) in enumerate(SPARKLE_SPOTS):
            phase = (k / INTRO_FRAMES + j * 0.29) % 1
            # sizes in steps of 0.05: a few dozen scales, each drawn once and cached
            size = round((0.15 + 1.15 * math.sin(math.pi * phase)) * 20) / 20
            c.use(spark, f"sparkle{j + 1:02}", x + round(10 * phase, 1), y - round(14 * phase, 1),
                  size)


def outbound(reg, view, control, tx, ty, sid, w, h, colour, label, label_size=LABEL, **kw):
    button(reg, sid, w, h, colour, label=label, label_size=label_size, **kw)
    v = reg.symbol(view)
    v.state().use(sid, control)
    return view, tx, ty


def store_badge(reg):
    s = reg.symbol("btn_store", "button")
    dark = (54, 50, 66)
    W, H = 160, 76
    for name, dy in (("rest", 0), ("press", 2)):
        c = s.look(name)
        c.rect(-W / 2, -H / 2 + 3, W, H, rx=14, fill=dark, op=0.3)
        c.rect(-W / 2, -H / 2 + dy, W, H, rx=14, fill=dark, stroke=(24, 22, 30), sw=2.5)
        c.path(f"M -72,{dy - 8} L -52,{dy - 8} L -55,{dy + 12} L -69,{dy + 12} Z", fill=MINT)
        c.path(f"M -67,{dy - 8} Q -62,{dy - 19} -57,{dy - 8}", stroke=MINT, sw=2.5)
        c.text(16, dy - 6, "Get it on the", LABEL, WHITE, weight="normal")
        c.text(16, dy + 22, "Store", 26, WHITE)
    s.look("hit").rect(-W / 2, -H / 2, W, H + 3, rx=14, fill=(0, 0, 0), fop=0)
    v = reg.symbol("googleplay_mc_170")
    v.state().use("btn_store", "googleplay_bt")


def mascot(reg):
    s = reg.symbol("mascot_figure")
    c = s.state()
    body, line = (200, 178, 240), (140, 110, 190)
    for side in (-1, 1):
        c.ellipse(side * 22, -30, 9, 14, fill=body, stroke=line, sw=2.5)
        c.ellipse(side * 14, 30, 11, 6, fill=body, stroke=line, sw=2.5)
    c.circle(0, 0, 32, fill=body, stroke=line, sw=2.5)
    c.ellipse(0, 10, 18, 13, fill=light(body, 0.5))
    for side in (-1, 1):
        c.circle(side * 11, -6, 5, fill=(50, 36, 60))
        c.circle(side * 11 - 1.5, -8, 1.8, fill=WHITE)
        c.ellipse(side * 20, 4, 5, 3, fill=(255, 140, 170), op=0.6)
    c.path("M -6,6 Q 0,12 6,6", stroke=(50, 36, 60), sw=2.5)
    c.text(0, 62, "Brimsy", LABEL, PLUM)
    v = reg.symbol("brimsel_mascot_mc_177")
    v.state().use("mascot_figure", "brimsel_mascot_bt")


def emblem_flower(x, y):
    def draw(c, dy):
        for k in range(5):
            a = -math.pi / 2 + k * 2 * math.pi / 5
            c.circle(x + 6 * math.cos(a), y + dy + 6 * math.sin(a), 5, fill=(255, 170, 200),
                     stroke=(200, 90, 140), sw=1.5)
        c.circle(x, y + dy, 4.5, fill=(255, 214, 110), stroke=(210, 150, 40), sw=1.5)
    return draw


def emblem_hearts(x, y):
    def draw(c, dy):
        for dx, col in ((-5, (255, 140, 170)), (5, (120, 200, 170))):
            cx, cy, s = x + dx, y + dy, 6.5
            c.path(f"M {cx:g},{cy + s:g} C {cx - 1.6 * s:g},{cy - 0.2 * s:g} {cx - 0.8 * s:g},{cy - 1.3 * s:g} "
                   f"{cx:g},{cy - 0.45 * s:g} C {cx + 0.8 * s:g},{cy - 1.3 * s:g} {cx + 1.6 * s:g},{cy - 0.2 * s:g} "
                   f"{cx:g},{cy + s:g} Z", fill=col, stroke=shade(col, 0.65), sw=1.5)
    return draw


def emblem_crown(x, y):
    def draw(c, dy):
        yy = y + dy
        c.poly([(x - 12, yy + 7), (x - 13, yy - 6), (x - 6, yy), (x, yy - 9), (x + 6, yy),
                (x + 13, yy - 6), (x + 12, yy + 7)], fill=(255, 200, 80), stroke=(200, 130, 30), sw=2)
        c.circle(x, yy + 2, 2.2, fill=(230, 90, 130))
    return draw


def emblem_pad(x, y):
    def draw(c, dy):
        yy = y + dy
        c.rect(x - 14, yy - 8, 28, 16, rx=8, fill=PLUM)
        c.rect(x - 9, yy - 1.5, 8, 3, fill=WHITE)
        c.rect(x - 6.5, yy - 4, 3, 8, fill=WHITE)
        c.circle(x + 6, yy - 2, 2, fill=(255, 170, 200))
        c.circle(x + 9, yy + 2, 2, fill=(140, 220, 190))
    return draw


def play_button(reg):
    button(reg, "btn_play", 200, 84, ACCENT, label="Play", label_size=34, text_colour=WHITE,
           icon=icon_play(WHITE), label_dx=16, label_dy=-2)
    hair_ct, skin_ct = tint_ct(doll.HAIR_TINT), tint_ct(doll.SKIN_TINT)
    doll_face = look_icon(reg, [(doll.LOOKS["hair", 3], hair_ct), ("doll_head", skin_ct),
                                ("icon_doll_eyes", None), (doll.LOOKS["lips", 1], tint_ct(doll.LIP_TINT)),
                                (doll.LOOKS["teeth", 1], None), (doll.LOOKS["bang", 1], hair_ct)],
                          40, 34, dx=-60)
    # three rows of finger-sized buttons: 76 units is 46 CSS pixels tall on a phone
    views = [
        outbound(reg, "buythisdoll_02_mc_158", "buythisdoll_bt", 537, 322, "btn_buythisdoll",
                 176, 76, PINK, "Buy this doll", icon=doll_face, label_dx=22),
        ("googleplay_mc_170", 708, 322),
        outbound(reg, "brimsel_logo_bt_164", "brimsel_logo_bt", 510, 406, "btn_brimsel_logo",
                 108, 76, LILAC, "Brimsel", icon=emblem_flower(0, -12), label_dy=14),
        outbound(reg, "tollupogo_166", "tollup_bt", 624, 406, "btn_partner", 108, 76, MINT,
                 "Friends", icon=emblem_hearts(0, -12), label_dy=14),
        outbound(reg, "yir_mc_168", "yir_bt", 738, 406, "btn_licensor", 108, 76, (255, 226, 160),
                 "Club", icon=emblem_crown(0, -12), label_dy=14),
        outbound(reg, "brimsel_logo_mc_bt_131", "brimsel_bt", 552, 494, "btn_brimsel_games",
                 200, 76, LILAC, "Brimsel games", icon=emblem_pad(-76, 0), label_dx=18),
        ("brimsel_mascot_mc_177", 726, 492),
    ]
    store_badge(reg)
    mascot(reg)
    names = {"buythisdoll_02_mc_158": "buythisdoll_mc", "googleplay_mc_170": "googleplay_mc",
             "brimsel_logo_bt_164": "brimsel_logo_mc", "tollupogo_166": "tollup_mc",
             "yir_mc_168": "yir_mc", "brimsel_logo_mc_bt_131": "brimsel_mc",
             "brimsel_mascot_mc_177": "brimsel_mascot_mc"}
    s = reg.symbol("play_mc_189")
    c = s.state()
    c.rect(440, 16, 356, 572, rx=24, fill=shade(CREAM_LINE, 0.8), op=0.3)
    c.rect(440, 12, 356, 572, rx=24, fill=CREAM, stroke=CREAM_LINE, sw=3)
    c.text(624, 91, "Dress Up!", 56, (255, 182, 210))
    c.text(622, 88, "Dress Up!", 56, PLUM)
    c.poly(star_points(762, 44, 11), fill=(255, 210, 90), stroke=(222, 150, 40), sw=2)
    c.poly(star_points(486, 100, 7), fill=(255, 210, 90), stroke=(222, 150, 40), sw=1.5)
    c.text(622, 124, "Pick a look, make it yours", LABEL, PLUM, weight="normal")
    c.use("btn_play", "play_bt", 622, 198)
    c.text(622, 272, "More to see", LABEL, shade(PLUM, 1.3))
    for view, x, y in views:
        c.use(view, names[view], x, y)
    s.state()  # after play: nothing


def intro_credits(reg):
    s = reg.symbol("credits_mc_194")
    s.state().use("btn_credits", "credits_bt", 84, 548)
    c = s.state()
    credits_card(c, 16, 318, 310, 230)
    c.use("btn_close", "closecredits_bt", 286, 358)
    s.state()  # the dressing screen: no controls


def sound(reg):
    ring = (150, 90, 150)
    s = reg.symbol("sound_button", "button")
    for name, dy in (("rest", 0), ("press", 2)):
        c = s.look(name)
        c.circle(0, dy, 35, fill=(0, 0, 0), fop=0, stroke=ring, sw=3)
    s.look("hit").circle(0, 0, 38, fill=(0, 0, 0), fop=0)

    icon = reg.symbol("sound_icon")
    for muted in (False, True):
        c = icon.state()
        c.circle(0, 0, 33, fill=CREAM, stroke=CREAM_LINE, sw=2)
        speaker(c, -5, 0, PLUM, 1.35)
        if muted:
            c.line(7, -8, 19, 8, ACCENT, sw=4.5)
            c.line(19, -8, 7, 8, ACCENT, sw=4.5)
        else:
            c.path("M 8,-8 Q 13,0 8,8", stroke=PLUM, sw=3.2)
            c.path("M 13,-15 Q 23,0 13,15", stroke=PLUM, sw=3.2)


def links_checker(reg):
    s = reg.symbol("externalLinksChecker_198")
    s.state()  # passed through at once
    c = s.state()
    amber, line = (255, 238, 196), (228, 166, 60)
    c.rect(86, 10, 300, 44, rx=14, fill=amber, stroke=line, sw=2.5)
    c.circle(108, 32, 12, fill=line)
    c.rect(106.5, 23, 3, 11, rx=1.5, fill=WHITE)
    c.circle(108, 38.5, 2, fill=WHITE)
    c.text(128, 39, "Links are turned off here", LABEL, PLUM, anchor="start", weight="normal")


def build(reg):
    intro_screen(reg)
    play_button(reg)
    intro_credits(reg)
    sound(reg)
    links_checker(reg)
    root = reg.symbol("StageRoot")
    c = root.state()
    c.use("intro_screen_mc", "intro_screen")
    c.use("scenario_1", "scenario")
    c.use("credits_mc_194", "credits_mc")
    c.use("play_mc_189", "play_button")
    c.use("other_menu_140", "other_menu")
    c.use("save_menu_150", "save_menu")
    c.use("main_menu_88", "main_menu")
    c.use("sound_icon", "play_stop", 40, 40)
    c.use("sound_button", "mySoundButton", 40, 40)
    c.use("externalLinksChecker_198", "links_checker")

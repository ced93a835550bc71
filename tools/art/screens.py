"""The finish bar (other_menu_140), the result panel (save_menu_150) with its credits panel and
picture button, and the credits card that both credits panels open."""

from svgkit import shade
from ui import (ACCENT, CREAM, CREAM_LINE, LABEL, LILAC, MINT, PINK, PLUM, WHITE, button,
                icon_camera, icon_check, icon_cross, icon_reset, icon_shuffle)
import doll

CREDIT_LINES = ["A Brimsel game", "Art and code: Brimsel", "Music: Brimsel",
                "Font: Quicksand (OFL)"]


def credits_card(c, x, y, w, h):
    c.rect(x, y + 4, w, h, rx=18, fill=shade(CREAM_LINE, 0.8), op=0.35)
    c.rect(x, y, w, h, rx=18, fill=CREAM, stroke=CREAM_LINE, sw=3)
    c.text(x + w / 2, y + 40, "Credits", 26, PLUM)
    for i, line in enumerate(CREDIT_LINES):
        c.text(x + w / 2, y + 92 + i * 32, line, LABEL, PLUM, weight="normal")


def credits_buttons(reg):
    button(reg, "btn_credits", 140, 76, LILAC, label="Credits", label_size=22)
    button(reg, "btn_close", 72, 72, PINK, icon=icon_cross(PLUM), round_=True)


def build(reg):
    credits_buttons(reg)

    button(reg, "btn_shuffle", 62, 62, LILAC, icon=icon_shuffle(PLUM), round_=True, below="Shuffle")
    button(reg, "btn_reset", 62, 62, MINT, icon=icon_reset(PLUM), round_=True, below="Reset")
    button(reg, "btn_done", 70, 70, ACCENT, icon=icon_check(WHITE), round_=True, below="Done")
    bar = reg.symbol("other_menu_140")
    c = bar.state()
    # the labels stay above the curtain's tie-back at (52, 414)
    c.use("btn_shuffle", "shuffle_bt", 52, 130)
    c.use("btn_reset", "reset_bt", 52, 232)
    c.use("btn_done", "done_bt", 52, 336)
    bar.state()  # finished: nothing to press; the keepsake behind the doll says the rest

    # The result panel stands on the keepsake card, left of its frame (x 262 on), its buttons
    # filling the panel.
    credits = reg.symbol("credits_mc02_160")
    c = credits.state()
    c.use("btn_credits", "credits02_bt", 132, 506)
    c = credits.state()
    credits_card(c, 14, 318, 300, 236)  # over the lower buttons while it is open
    c.use("btn_close", "closecredits_bt", 278, 356)

    button(reg, "btn_save", 220, 76, MINT, label="Save picture", label_size=LABEL,
           icon=icon_camera(PLUM, -84), label_dx=14)
    picture = reg.symbol("save_bt_mc_156")
    picture.state().use("btn_save", "save_bt")

    button(reg, "btn_replay", 220, 76, PINK, label="Play again", label_size=22)
    button(reg, "btn_moregames", 220, 76, LILAC, label="More games", label_size=22)
    result = reg.symbol("save_menu_150")
    result.state()  # during dressing: nothing that takes a press
    c = result.state()
    c.use("keepsake_twinkles", "twinkles")
    # below the sound button (to y 78)
    c.rect(12, 88, 240, 490, rx=22, fill=shade(CREAM_LINE, 0.8), op=0.3)
    c.rect(12, 84, 240, 490, rx=22, fill=CREAM, stroke=CREAM_LINE, sw=3)
    c.text(132, 128, "What a look!", 26, PLUM)
    c.use("btn_replay", "replay_bt", 132, 194)
    c.use("btn_moregames", "moregames_bt", 132, 298)
    c.use("save_bt_mc_156", "picture_button", 132, 402)
    c.use("credits_mc02_160", "credits02_mc")

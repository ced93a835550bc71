"""The finish bar (other_menu_140), the result panel (save_menu_150) with its credits panel and
picture button, and the credits card that both credits panels open."""

from svgkit import shade
from ui import (ACCENT, CREAM, CREAM_LINE, LILAC, MINT, PINK, PLUM, WHITE, button, icon_camera,
                icon_check, icon_cross, icon_reset, icon_shuffle)
import doll

CREDIT_LINES = ["A Brimsel game", "Design, art and code: Brimsel", "Music: Brimsel",
                "Font: Quicksand (SIL OFL)"]


def credits_card(c, x, y, w, h):
    c.rect(x, y + 4, w, h, rx=18, fill=shade(CREAM_LINE, 0.8), op=0.35)
    c.rect(x, y, w, h, rx=18, fill=CREAM, stroke=CREAM_LINE, sw=3)
    c.text(x + w / 2, y + 36, "Credits", 22, PLUM)
    for i, line in enumerate(CREDIT_LINES):
        c.text(x + w / 2, y + 72 + i * 26, line, 14, PLUM, weight="normal")


def credits_buttons(reg):
    button(reg, "btn_credits", 128, 56, LILAC, label="Credits", label_size=18)
    button(reg, "btn_close", 56, 56, PINK, icon=icon_cross(PLUM), round_=True)


def build(reg):
    credits_buttons(reg)

    button(reg, "btn_shuffle", 60, 60, LILAC, icon=icon_shuffle(PLUM), round_=True, below="Shuffle")
    button(reg, "btn_reset", 60, 60, MINT, icon=icon_reset(PLUM), round_=True, below="Reset")
    button(reg, "btn_done", 68, 68, ACCENT, icon=icon_check(WHITE), round_=True, below="Done")
    bar = reg.symbol("other_menu_140")
    c = bar.state()
    # the labels stay above the curtain's tie-back at (52, 414)
    c.use("btn_shuffle", "shuffle_bt", 52, 140)
    c.use("btn_reset", "reset_bt", 52, 238)
    c.use("btn_done", "done_bt", 52, 336)
    bar.state()  # finished: nothing to press; the keepsake behind the doll says the rest

    credits = reg.symbol("credits_mc02_160")
    c = credits.state()
    c.use("btn_credits", "credits02_bt", 152, 404)
    c = credits.state()
    credits_card(c, 32, 362, 240, 190)  # below the picture button
    c.use("btn_close", "closecredits_bt", 244, 390)

    button(reg, "btn_save", 212, 58, MINT, label="Save picture", label_size=18,
           icon=icon_camera(PLUM, -78), label_dy=0)
    picture = reg.symbol("save_bt_mc_156")
    picture.state().use("btn_save", "save_bt")

    button(reg, "btn_replay", 212, 58, PINK, label="Play again", label_size=19)
    button(reg, "btn_moregames", 212, 58, LILAC, label="More games", label_size=19)
    result = reg.symbol("save_menu_150")
    result.state()  # during dressing: nothing that takes a press
    c = result.state()
    c.use("keepsake_twinkles", "twinkles")
    c.rect(22, 96, 260, 466, rx=22, fill=shade(CREAM_LINE, 0.8), op=0.3)
    c.rect(22, 92, 260, 466, rx=22, fill=CREAM, stroke=CREAM_LINE, sw=3)
    c.text(152, 134, "What a look!", 24, PLUM)
    c.use("btn_replay", "replay_bt", 152, 186)
    c.use("btn_moregames", "moregames_bt", 152, 256)
    c.use("save_bt_mc_156", "picture_button", 152, 326)
    c.use("credits_mc02_160", "credits02_mc")

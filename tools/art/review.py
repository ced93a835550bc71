#!/usr/bin/env python3
"""Contact sheets of the packed art, drawn by the game's own renderer through build/bin/play.

    tools/art/review.py OUTDIR [--build BUILD_DIR] [--only NAME,...]

Every picture comes from the real game on the real package, driven by play commands: the
screens (intro frames, open credits, the dressing screen with each of the twelve groups, the
result screen, the link notice), the doll at every state of every layer (the shuffle, fed chosen
random numbers, reaches any state), every garment item dropped on the doll in its own colour, and
every colour swatch beside what it gives on the doll. Sheets are PNG files in OUTDIR, put
together with ImageMagick."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

SCALE = 2                 # the screen is the stage at twice its size
SCREEN = f"{800 * SCALE}x{600 * SCALE + 64}"
BAND = 64                 # the ad band above the stage, in pixels
FONT = os.path.join(ROOT, "assets", "fonts", "Quicksand-Bold.ttf")

GROUPS = ["hair", "hl", "eye", "eyeshadow", "lips", "tops", "bottoms", "shoes", "socks", "dress",
          "extra", "skintone"]
FACE = {"eye", "eyeshadow", "lips"}

# Regions of the stage in game units (x0, y0, x1, y1).
DOLL_BOX = (105, 60, 345, 592)
FACE_BOX = (105, 100, 345, 380)       # at zoom 2 the face fills the left half
HEAD_BOX = (155, 95, 295, 260)

# Shuffle draws, in order: tops, shoes, socks, extra01..06, then bottoms when the top is no dress.
NEAR_ONE = 0.9999   # picks the last state, 100 (round half up of 99.99)


def pick(state, count=100):
    """A random number that the shuffle turns into this state."""
    return NEAR_ONE if state == count else state / count


class Play:
    """One play session: commands are queued, run at once, and each `shot` names a file."""

    def __init__(self, build, work, name, options=()):
        self.bin = os.path.join(build, "bin", "play")
        self.work = work
        self.name = name
        self.options = list(options)
        self.commands = []
        self.random = []
        self.shots = 0

    def do(self, *commands):
        self.commands.extend(commands)

    def shot(self):
        path = os.path.join(self.work, f"{self.name}-{self.shots:03}.png")
        self.shots += 1
        self.commands.append(f"shot {path}")
        return path

    def shuffle(self, tops=100, shoes=100, socks=100, extras=(100,) * 6, bottoms=100):
        self.random += [pick(tops), pick(shoes), pick(socks)] + [pick(e) for e in extras]
        if 1 <= tops <= 6:
            self.random.append(pick(bottoms))
        self.commands.append("press other_menu/shuffle_bt")

    def run(self):
        args = [self.bin, "--screen", SCREEN] + self.options
        if self.random:
            args += ["--random", ",".join(f"{r:.4f}" for r in self.random)]
        out = subprocess.run(args, input="\n".join(self.commands) + "\n", capture_output=True,
                             text=True, check=True).stdout
        errors = [line for line in out.splitlines() if line.startswith("error")]
        if errors:
            sys.exit(f"{self.name}: {errors[0]}")
        return out.splitlines()


def crop(src, box, dst, scale=1.0):
    x0, y0, x1, y1 = (v * SCALE for v in box)
    geometry = f"{int(x1 - x0)}x{int(y1 - y0)}+{int(x0)}+{int(y0 + BAND)}"
    cmd = ["convert", src, "-crop", geometry, "+repage"]
    if scale != 1.0:
        cmd += ["-resize", f"{int(scale * 100)}%"]
    subprocess.run(cmd + [dst], check=True)
    return dst


def montage(cells, labels, cols, out, title, tile=None):
    cmd = ["montage"]
    for path, label in zip(cells, labels):
        cmd += ["-label", label, path]
    cmd += ["-tile", f"{cols}x", "-geometry", (tile or "") + "+4+4", "-pointsize", "14", "-font", FONT,
            "-background", "#f4f0f4", "-title", title, out]
    subprocess.run(cmd, check=True)
    print(f"wrote {out}")


# ---- sheets -------------------------------------------------------------------------------

def sheet_screens(build, work, out):
    p = Play(build, work, "screens")
    cells, labels = [], []
    for frame in range(4):
        cells.append(p.shot())
        labels.append(f"intro, {frame * 250} ms")
        p.do("advance 250")
    p.do("press credits_mc/credits_bt")
    cells.append(p.shot())
    labels.append("intro credits")
    p.do("press credits_mc/closecredits_bt", "press play_button/play_bt")
    for g in GROUPS:
        p.do(f"press main_menu/{g}_bt")
        cells.append(p.shot())
        labels.append(f"dressing: {g}")
    p.do("press main_menu/tops_bt", "press other_menu/done_bt")
    cells.append(p.shot())
    labels.append("result")
    p.do("press save_menu/credits02_mc/credits02_bt")
    cells.append(p.shot())
    labels.append("result credits")
    p.do("press save_menu/credits02_mc/closecredits_bt", "press save_menu/replay_bt")
    p.do("click mySoundButton")
    cells.append(p.shot())
    labels.append("sound off")
    p.run()
    q = Play(build, work, "links", ["--host", "browser", "--probe", "security"])
    q.do("press play_button/play_bt", "advance 100")
    cells.append(q.shot())
    labels.append("links turned off")
    q.run()
    small = []
    for c in cells:
        s = c[:-4] + "-small.png"
        subprocess.run(["convert", c, "-resize", "50%", s], check=True)
        small.append(s)
    montage(small, labels, 3, os.path.join(out, "screens.png"), "Screens")
    for c, label in zip(cells, labels):
        name = re.sub(r"[^a-z0-9]+", "_", label.lower()).strip("_")
        shutil.copy(c, os.path.join(out, f"screen_{name}.png"))


def sheet_layers(build, work, out):
    """Every state of every wearable layer, through the shuffle."""
    for layer in ("tops", "bottoms", "shoes", "socks", "extra"):
        p = Play(build, work, f"layer_{layer}")
        p.do("press play_button/play_bt", "press other_menu/reset_bt")
        cells, labels = [], []
        for s in range(1, 101):
            if layer == "tops":
                p.shuffle(tops=s)
            elif layer == "bottoms":
                p.shuffle(tops=4, bottoms=s)  # the crop top shows the waistband
            # under a dress pick the shuffle puts leggings on; a t-shirt and a short skirt
            # leave the legs, feet and accessories in sight
            elif layer == "shoes":
                p.shuffle(tops=1, bottoms=1, shoes=s)
            elif layer == "socks":
                p.shuffle(tops=1, bottoms=1, socks=s)
            else:
                p.shuffle(tops=1, bottoms=1, extras=(s,) * 6)
            cells.append(p.shot())
            labels.append(str(s))
        p.run()
        small = [crop(c, DOLL_BOX, c[:-4] + "-doll.png", 0.5) for c in cells]
        montage(small, labels, 10, os.path.join(out, f"layer_{layer}.png"),
                f"{layer}: states 1 to 100 (shuffle; hair and mouth step back each time)")


def sheet_items(build, work, out):
    """Every garment item dropped on the doll: the five colours of each style, and the
    exceptions, beside the item's own thumbnail."""
    groups = [("tops", 30, "tops"), ("bottoms", 30, "bottoms"), ("dress", 30, "dress"),
              ("shoes", 30, "shoes"), ("socks", 20, "socks"), ("bang", 6, "hair"),
              ("hair", 6, "hair"), ("extra", 6, "extra")]
    for category, count, tab in groups:
        p = Play(build, work, f"items_{category}")
        p.do("press play_button/play_bt", "press other_menu/reset_bt")
        if category in ("bottoms", "shoes", "socks"):
            p.do("press main_menu/tops_bt", "drag main_menu/tops01 225 300")
        p.do(f"press main_menu/{tab}_bt")
        cells, labels, boxes = [], [], []
        for n in range(1, count + 1):
            p.do(f"get main_menu/{category}{n:02}")
            p.do(f"drag main_menu/{category}{n:02} 225 330")
            cells.append(p.shot())
            labels.append(f"{category}{n:02}")
        lines = p.run()
        for line in lines:
            m = re.search(r"box=([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+)", line)
            if m:
                boxes.append(tuple(float(v) for v in m.groups()))
        out_cells = []
        for c, box in zip(cells, boxes):
            doll = crop(c, HEAD_BOX if category in ("bang", "hair") else DOLL_BOX,
                        c[:-4] + "-doll.png", 1.0 if category in ("bang", "hair") else 0.5)
            thumb = crop(c, box, c[:-4] + "-item.png", 0.9)
            both = c[:-4] + "-both.png"
            subprocess.run(["convert", thumb, doll, "-background", "#f4f0f4", "-gravity", "center",
                            "+append", both], check=True)
            out_cells.append(both)
        montage(out_cells, labels, 5 if count >= 20 else 6, os.path.join(out, f"items_{category}.png"),
                f"{category}: each item and what it puts on the doll")


SWATCHES = [
    # family, controls, tab, doll region, zoom note
    ("hair colour", [f"hair_color_{n:02}" for n in range(1, 33)], "hair", HEAD_BOX),
    ("highlight colour", [f"hl_color_{n:02}" for n in range(1, 18)], "hl", HEAD_BOX),
    ("eye colour", [f"eye_color_{n:02}" for n in range(1, 10)], "eye", FACE_BOX),
    ("eyeshadow", [f"eyeshadow{n:02}" for n in range(1, 10)], "eyeshadow", FACE_BOX),
    ("lips", [f"lips{n:02}" for n in range(1, 6)], "lips", FACE_BOX),
    ("skin tone", [f"skin{n:02}" for n in range(1, 8)], "skintone", DOLL_BOX),
    ("accessory colour", [f"c_button{n:02}_bt" for n in range(1, 7)], "extra", DOLL_BOX),
]


def sheet_swatches(build, work, out):
    for family, controls, tab, region in SWATCHES:
        key = family.replace(" ", "_")
        p = Play(build, work, f"swatch_{key}")
        p.do("press play_button/play_bt")
        if tab == "hl":
            p.do("press main_menu/hair_bt", "drag main_menu/hair05 225 300")
        if tab == "extra":
            p.do("press main_menu/extra_bt")
            for n in (1, 2, 3, 4, 5, 6):
                p.do(f"drag main_menu/extra{n:02} 225 330")
        p.do(f"press main_menu/{tab}_bt")
        cells, boxes = [], []
        for control in controls:
            p.do(f"get main_menu/{control}", f"press main_menu/{control}")
            cells.append(p.shot())
        lines = p.run()
        for line in lines:
            m = re.search(r"box=([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+)", line)
            if m:
                boxes.append(tuple(float(v) for v in m.groups()))
        scale = 0.5 if region == DOLL_BOX else 0.8
        both_cells = []
        for c, box in zip(cells, boxes):
            doll = crop(c, region, c[:-4] + "-doll.png", scale)
            pad = 4
            sw = crop(c, (box[0] - pad, box[1] - pad, box[2] + pad, box[3] + pad), c[:-4] + "-sw.png")
            both = c[:-4] + "-both.png"
            subprocess.run(["convert", sw, doll, "-background", "#f4f0f4", "-gravity", "center",
                            "+append", both], check=True)
            both_cells.append(both)
        montage(both_cells, controls, 6 if len(controls) > 9 else 5,
                os.path.join(out, f"swatches_{key}.png"), f"{family}: the swatch and the doll")


SHEETS = {"screens": sheet_screens, "layers": sheet_layers, "items": sheet_items,
          "swatches": sheet_swatches}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--only", help="comma-separated sheets: " + ", ".join(SHEETS))
    args = ap.parse_args()
    for tool in ("convert", "montage"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (apt-get install imagemagick)")
    if not os.path.exists(os.path.join(args.build, "bin", "play")):
        sys.exit(f"no {args.build}/bin/play: build first")
    os.makedirs(args.out, exist_ok=True)
    wanted = args.only.split(",") if args.only else list(SHEETS)
    with tempfile.TemporaryDirectory() as work:
        for name in wanted:
            SHEETS[name](args.build, work, args.out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the art set, assets/art/*.svg, in the authoring format that tools/pack reads.

    tools/art/generate.py                 rewrite the symbols of assets/art/*.svg that nobody
                                          changed by hand; keep the others as they are
    tools/art/generate.py --art DIR       the same in another folder
    tools/art/generate.py --force         rewrite every symbol, hand edits included
    tools/art/generate.py --preview DIR   also write flattened previews of the screens
                                          and of the doll's looks (PNG when rsvg-convert is
                                          installed)

The output depends on nothing but this script and the hand-edited symbols, so the same input
always gives the same bytes."""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import artfile  # noqa: E402
import doll  # noqa: E402
import facts  # noqa: E402
import screens  # noqa: E402
import stage  # noqa: E402
import svgkit  # noqa: E402
import wardrobe  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
ART = os.path.join(ROOT, "assets", "art")
FONTS = os.path.join(ROOT, "assets", "fonts")

# file name -> module that builds its symbols, in build order (a placement's box needs the
# symbol it places to exist already)
FILES = [("doll.svg", doll), ("wardrobe.svg", wardrobe), ("screens.svg", screens),
         ("stage.svg", stage)]


def build():
    svgkit.set_fonts(os.path.join(FONTS, "Quicksand-Regular.ttf"),
                     os.path.join(FONTS, "Quicksand-Bold.ttf"))
    reg = svgkit.Registry()
    files = []
    for name, module in FILES:
        start = len(reg.order)
        module.build(reg)
        ids = reg.order[start:]
        for sid in ids:
            reg.file_of[sid] = name
        files.append((name, [reg.symbols[s] for s in ids], getattr(module, "GRADIENTS", [])))
    sheet_colours(reg)
    return reg, files


def sheet_colours(reg):
    """The tinted looks are drawn in dark greys: the sheets show each in the colour transform
    of the doll's placement of their layer; garments and items show their own colours."""
    for sid in reg.order:
        if reg.file_of.get(sid) != "doll.svg":
            continue
        sym = reg.symbols[sid]
        for _, _, canvas in sym.parts():
            for item in canvas.items:
                if isinstance(item, svgkit.Use) and item.color is not None:
                    reg.sheet_colours.setdefault(item.href, item.color)
                    child = reg.symbols.get(item.href)
                    for _, _, inner in child.parts() if child else ():
                        for look in inner.items:
                            if isinstance(look, svgkit.Use) and look.color is None:
                                reg.sheet_colours.setdefault(look.href, item.color)


def file_scenes():
    """What each file's sheet shows first: its main views as the game starts them."""
    start = {"socks": 100, **{f"extra{n:02}": 100 for n in range(1, 7)}}
    intro = scenes()["intro"]
    return {
        "doll.svg": [
            ("The doll as she starts (body_mc_3)", "body_mc_3", start, {}, {}, (260, 540), (130, 66)),
            ("The keepsake of the result screen and the picture (scenario_1)", "scenario_1",
             {**{f"body/{k}": v for k, v in start.items()}, "logo_print": 1},
             {"body/hit": True}, {"body": (*facts.position("result"), 1)},
             (800, 600), (0, 0))],
        "wardrobe.svg": [("The wardrobe panel with the hair group (main_menu_88)", "main_menu_88",
                          {}, {}, {}, (800, 600), (0, 0))],
        "screens.svg": [("The finish bar (other_menu_140)", "other_menu_140", {}, {}, {},
                         (800, 600), (0, 0)),
                        ("The result panel (save_menu_150, state 2)", "save_menu_150",
                         {"": 2}, {}, {}, (800, 600), (0, 0))],
        "stage.svg": [("The intro (StageRoot)", "StageRoot", intro["states"], intro["visible"],
                       intro["places"], (800, 600), (0, 0))],
    }


def write_art(files, reg, directory, force):
    os.makedirs(directory, exist_ok=True)
    scenes_by_file = file_scenes()
    kept = []
    for name, symbols, defs in files:
        kept += [(name, sid) for sid in
                 artfile.write(os.path.join(directory, name), reg, symbols, defs,
                               scenes_by_file.get(name, []), force)]
    for name, sid in kept:
        print(f"kept {name}: {sid} (changed by hand; --force rewrites it)")


DOLL_START = {"scenario/body/socks": 100, **{f"scenario/body/extra{n:02}": 100 for n in range(1, 7)}}


def group_visibility(shown):
    vis = {}
    for group, names in wardrobe.GROUPS.items():
        for name in names:
            vis[f"main_menu/{name}"] = group == shown
    return vis


def scenes():
    body = "scenario/body"
    hidden_panels = {"main_menu": False, "other_menu": False, "save_menu": False}
    intro = dict(states={**DOLL_START, "scenario/logo_print": 2},
                 visible=hidden_panels, places={body: (doll.DOLL_X, doll.DOLL_Y, 2)})
    dressing_states = {**DOLL_START, "intro_screen": 2, "play_button": 2, "credits_mc": 3,
                       "scenario/logo_print": 2}
    out = {"intro": intro,
           "intro_credits": dict(states={**intro["states"], "credits_mc": 2},
                                 visible=hidden_panels, places=intro["places"])}
    for group in wardrobe.GROUPS:
        face = group in ("eye", "eyeshadow", "lips")
        out[f"dressing_{group}"] = dict(
            states=dressing_states, visible=group_visibility(group),
            places={body: (doll.DOLL_X, doll.DOLL_Y, 2 if face else 1)})
    result_states = {**DOLL_START, "intro_screen": 2, "play_button": 2, "credits_mc": 3,
                     "other_menu": 2, "save_menu": 2, "scenario/logo_print": 1,
                     "scenario/body/tops": 9, "scenario/body/bottoms": 100,
                     "scenario/body/shoes": 3, "scenario/body/extra04": 1}
    out["result"] = dict(states=result_states,
                         visible={"main_menu": False, f"{body}/hit": True},
                         places={body: (*facts.position("result"), 1)})
    out["result_credits"] = dict(states={**result_states, "save_menu/credits02_mc": 2},
                                 visible=out["result"]["visible"], places=out["result"]["places"])
    out["links_notice"] = dict(states={**dressing_states, "links_checker": 2},
                               visible=group_visibility("tops"),
                               places={body: (doll.DOLL_X, doll.DOLL_Y, 1)})
    return out


def doll_sheets():
    """Cells of the doll alone: each wearable look, each hairstyle with its highlights, mouths."""
    base = {"socks": 100, **{f"extra{n:02}": 100 for n in range(1, 7)}}
    sheets = {}
    cells = [("body_mc_3", {**base, "tops": n, **({"bottoms": 100} if n > 6 else {})}, {})
             for n in range(1, 13)]
    cells += [("body_mc_3", {**base, "tops": 100, "bottoms": n}, {}) for n in (1, 2, 3, 4, 5, 6, 60)]
    sheets["doll_tops_bottoms"] = cells
    cells = [("body_mc_3", {**base, "shoes": n, "socks": 100}, {}) for n in range(1, 7)]
    cells += [("body_mc_3", {**base, "socks": n, "shoes": 100}, {}) for n in range(1, 5)]
    cells += [("body_mc_3", {**base, "tops": 100, "bottoms": 100, "shoes": 100}, {})]
    sheets["doll_shoes_socks"] = cells
    cells = [("body_mc_3", {**base, f"extra{n:02}": 1}, {}) for n in range(1, 7)]
    cells += [("body_mc_3", {k: 1 for k in base}, {})]
    sheets["doll_extras"] = cells
    cells = [("body_mc_3", {**base, "hair": n, "hair_hl": n, "bang": n, "bang_hl": n},
              {"hair_hl": True, "bang_hl": True}) for n in range(1, 7)]
    cells += [("body_mc_3", {**base, "lips": n, "teeth": n}, {"eyes/eyeshadow01": True,
                                                              "eyes/eyeshadow02": True})
              for n in range(1, 6)]
    sheets["doll_hair_face"] = cells
    return sheets


def write_previews(reg, directory):
    os.makedirs(directory, exist_ok=True)
    defs = [d for _, _, gradients in build_files for d in gradients]
    written = []
    for name, scene in scenes().items():
        p = svgkit.Preview(reg, defs)
        path = os.path.join(directory, f"{name}.svg")
        p.write(path, "StageRoot", scene["states"], scene["visible"], scene["places"])
        written.append(path)
    for name, cells in doll_sheets().items():
        p = svgkit.Preview(reg, defs)
        path = os.path.join(directory, f"{name}.svg")
        p.write_sheet(path, cells, 6, (240, 540), (120, 60))
        written.append(path)
    converter = shutil.which("rsvg-convert")
    for path in written:
        if converter:
            subprocess.run([converter, "-o", path[:-4] + ".png", path], check=True)
    print(f"previews in {directory}" + ("" if converter else " (SVG only: no rsvg-convert)"))


def main():
    global build_files
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="DIR", help="also write previews into DIR")
    parser.add_argument("--art", metavar="DIR", default=ART, help="the art folder to write")
    parser.add_argument("--force", action="store_true",
                        help="rewrite every symbol, also those changed by hand")
    args = parser.parse_args()
    reg, build_files = build()
    write_art(build_files, reg, args.art, args.force)
    total = sum(os.path.getsize(os.path.join(args.art, n)) for n, _, _ in build_files)
    print(f"wrote {len(build_files)} files, {len(reg.symbols)} symbols, {total} bytes to {args.art}")
    if args.preview:
        write_previews(reg, args.preview)


if __name__ == "__main__":
    main()

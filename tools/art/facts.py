"""The facts that the art shares with the game, read from the game's own tables, so that there is
one source: the swatch colours, the garments' colour cycle and its exceptions, the default
colours the doll's handlers bring back, and where the doll stands while dressing and on the
result screen. The art tests check the packed art against the same tables in the running game.

A table that cannot be found stops the generator with the file and the name it looked for."""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TRIPLE = re.compile(r"\{\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)\s*\}")


# Where the game's code lives: the folders beside engine/ and the tools (a table that moves
# between them is still found).
NOT_GAME = {"assets", "bench", "engine", "fuzz", "tests", "tools", "web", "app", "scripts"}


def _source(rel, needle):
    """The text of `rel`, or of the game's source file that holds `needle` if it has moved."""
    path = os.path.join(ROOT, rel)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if needle in text:
            return rel, text
    for top in sorted(os.listdir(ROOT)):
        folder = os.path.join(ROOT, top)
        if top.startswith(".") or top.startswith("build") or top in NOT_GAME or \
                not os.path.isdir(folder):
            continue
        for base, _, names in sorted(os.walk(folder)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    with open(os.path.join(base, name), encoding="utf-8") as f:
                        text = f.read()
                    if needle in text:
                        return os.path.relpath(os.path.join(base, name), ROOT), text
    raise SystemExit(f"{rel}: no {needle!r}: the art reads the game's table there")


def _between(rel, start, end="\n}\n"):
    rel, text = _source(rel, start)
    at = text.find(start)
    stop = text.find(end, at)
    return text[at:stop if stop >= 0 else len(text)]


def _triples(text):
    return [tuple(int(v) for v in m) for m in TRIPLE.findall(text)]


def swatch_tints(function):
    """The rows of a swatch family in wardrobe/tables.cpp, in swatch order."""
    return _triples(_between("wardrobe/tables.cpp", f"const SwatchFamily& {function}()"))


def colour_cycle():
    return _triples(_between("wardrobe/tables.cpp", "kColourCycle[5]", ";"))


def colour_exceptions():
    """(category, number) -> tint of the items whose colour is not the cycle's."""
    body = _between("wardrobe/tables.cpp", "kColourExceptions[]", "};")
    return {(m[0], int(m[1])): (int(m[2]), int(m[3]), int(m[4])) for m in
            re.findall(r'\{"([a-z]+)(\d\d)",\s*\{(-?\d+),\s*(-?\d+),\s*(-?\d+)\}\}', body)}


def default_tint(name):
    """A default colour of doll/doll.h (kHairColour, kEyeColour, ...)."""
    found = _triples(_between("doll/doll.h", f"{name}{{", ";"))
    if not found:
        raise SystemExit(f"doll/doll.h: no tint {name}")
    return found[0]


def position(name):
    """A doll position of finish/finish.cpp (kDressingPosition, kResultPosition)."""
    m = re.search(name + r"\{(-?\d+),\s*(-?\d+)\}", _source("finish/finish.cpp", name + "{")[1])
    if not m:
        raise SystemExit(f"finish/finish.cpp: no position {name}")
    return int(m[1]), int(m[2])

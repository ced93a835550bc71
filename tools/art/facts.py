"""The facts that the art shares with the game, read from the game's own tables, so that there is
one source: the swatch colours, the garments' colour cycle and its exceptions, the default
colours the doll's handlers bring back, and where the doll stands while dressing and on the
result screen. The art tests check the packed art against the same tables in the running game.

A table that cannot be found stops the generator with the file and the name it looked for."""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TRIPLE = re.compile(r"\{\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)\s*\}")


def _source(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return f.read()


def _between(rel, start, end="\n}\n"):
    text = _source(rel)
    at = text.find(start)
    if at < 0:
        raise SystemExit(f"{rel}: no {start!r}: the art reads the game's table there")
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
    m = re.search(name + r"\{(-?\d+),\s*(-?\d+)\}", _source("finish/finish.cpp"))
    if not m:
        raise SystemExit(f"finish/finish.cpp: no position {name}")
    return int(m[1]), int(m[2])

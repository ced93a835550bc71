"""The facts that the art shares with the game, read from the game's own data file,
game/facts.json, so that there is one source: the swatch colours, the garments' counts, colour
cycle and exceptions, the dress range, the default colours the doll's handlers bring back, and
where the doll stands while dressing and on the result screen. The game is compiled from the same
file, and the art tests check the packed art against it in the running game.

A fact that cannot be found stops the generator with the file and the name it looked for."""

import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FACTS = os.path.join(ROOT, "game", "facts.json")

with open(FACTS, encoding="utf-8") as _f:
    _FACTS = json.load(_f)


def _missing(what):
    where = os.path.relpath(FACTS, ROOT)
    raise SystemExit(f"{where}: no {what}: the art reads the game's facts there")


def _tint(value):
    return tuple(int(v) for v in value)


def _family(name):
    for family in _FACTS["swatches"]:
        if family["name"] == name:
            return family
    _missing(f"swatch family {name!r}")


def swatch_tints(name):
    """The tints of a swatch family ("hairColours"), in swatch order."""
    return [_tint(row["tint"] if isinstance(row, dict) else row) for row in _family(name)["rows"]]


def swatch_count(name):
    return len(_family(name)["rows"])


def colour_cycle():
    return [_tint(t) for t in _FACTS["items"]["colourCycle"]]


def colour_exceptions():
    """(category, number) -> tint of the items whose colour is not the cycle's."""
    return {(item[:-2], int(item[-2:])): _tint(tint)
            for item, tint in _FACTS["items"]["colourExceptions"]}


def item_count(word):
    """How many draggable items a category ("tops") has."""
    for category in _FACTS["items"]["categories"]:
        if category["word"] == word:
            return category["count"]
    _missing(f"item category {word!r}")


def garments():
    """(category, count) of the items that dress a garment layer (dresses too), in the table's
    order."""
    return [(c["word"], c["count"]) for c in _FACTS["items"]["categories"]
            if c["effect"] in ("garment", "dress")]


def style_block():
    """How many colours each garment style comes in: item n is style (n + block - 1) // block."""
    return _FACTS["items"]["styleBlock"]


def first_dress_state():
    """The state of `tops` that the first dress style shows."""
    return _FACTS["doll"]["dress"]["firstTopsState"]


def styles(word):
    """How many garment styles a category's items come in."""
    return -(-item_count(word) // style_block())


def bottoms_under_dress():
    """The state of `bottoms` that the shuffle shows under a dress."""
    return _FACTS["doll"]["dress"]["bottomsUnderDress"]


def empty_state():
    """The state of a wearable layer that shows nothing."""
    return _FACTS["doll"]["emptyState"]


def layer_states(path):
    """How many states the art gives a doll layer ("tops", "eyes/eye01")."""
    for layer in _FACTS["doll"]["layers"]:
        if layer["path"] == path:
            return layer["states"]
    _missing(f"doll layer {path!r}")


def default_tint(name):
    """A default colour that the game brings back ("hair", "eye", "skin", "lip", ...)."""
    defaults = _FACTS["doll"]["defaults"]
    if name not in defaults:
        _missing(f"default colour {name!r}")
    return _tint(defaults[name]["tint"])


def position(name):
    """A doll position of the screens ("dressing", "result")."""
    key = f"{name}Position"
    if key not in _FACTS["screens"]:
        _missing(f"position {key!r}")
    x, y = _FACTS["screens"][key]
    return int(x), int(y)

"""Writes one art file: its gradients, its symbols and a visible sheet that shows them, keeping
every symbol that was changed by hand since the generator last wrote it.

Each generated symbol carries data-hash, a digest of its content as written: elements, their
attributes and text, without the formatting and the ids and editor attributes that a drawing
program adds when it saves (Inkscape rewrites the whole file). A symbol whose content no longer
matches its digest, or that has none, was drawn or edited by hand: the generator keeps it as it
is, in its place, and says so. Only the symbols that nobody touched are rewritten."""

import hashlib
import re
import xml.etree.ElementTree as ET

from sheet import Sheet

HEADER = ("<!-- The art of the game, in the authoring format that tools/pack reads. Open it in "
          "Inkscape or a browser: the sheet\n"
          "     below the symbols shows every drawing. Edit a symbol freely (see the README's "
          "art section):\n"
          "     tools/art/generate.py keeps every symbol changed by hand and rewrites only the "
          "others. -->")

_SYMBOL = re.compile(r"<symbol\b[^>]*>.*?</symbol>", re.S)
_ID = re.compile(r'\bid="([^"]*)"')
_HASH = re.compile(r' data-hash="([0-9a-f]*)"')


_WRAP = ('<wrap xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
         'xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" '
         'xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd">{}</wrap>')
_EDITOR = ("{http://www.inkscape.org/namespaces/inkscape}",
           "{http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd}")
_XLINK = "{http://www.w3.org/1999/xlink}href"


def _canonical(element, out):
    tag = element.tag.split("}")[-1]
    attrs = []
    for k, v in element.attrib.items():
        if k.startswith(_EDITOR) or k == "data-hash":
            continue
        # ids name the symbol, its states and runs (they carry a dot); a program's own ids go
        if k == "id" and tag != "symbol" and "." not in v:
            continue
        attrs.append(("href" if k == _XLINK else k, " ".join(v.split())))
    out.append(f"<{tag} {sorted(attrs)}>{(element.text or '').strip()}")
    for child in element:
        if child.tag.startswith(_EDITOR) or not isinstance(child.tag, str):
            continue
        _canonical(child, out)
    out.append(f"</{tag}>{(element.tail or '').strip()}")


def digest(text):
    """The digest of a symbol's content; None when its text does not parse."""
    try:
        root = ET.fromstring(_WRAP.format(text))
    except ET.ParseError:
        return None
    out = []
    for element in root:
        _canonical(element, out)
    return hashlib.sha1("".join(out).encode("utf-8")).hexdigest()[:16]


def stamped(text):
    """The symbol's text with its digest in the opening tag."""
    return text.replace("<symbol ", f'<symbol data-hash="{digest(text)}" ', 1)


def untouched(block):
    """Whether a symbol's content is still what the generator wrote."""
    m = _HASH.search(block[:block.index(">")])
    return bool(m) and digest(block) == m.group(1)


def existing_symbols(text):
    """id -> the symbol's text as it stands in the file."""
    out = {}
    for m in _SYMBOL.finditer(text):
        block = m.group(0)
        ident = _ID.search(block[:block.index(">")])
        if ident:
            out[ident.group(1)] = block
    return out


def merge(old_text, symbols, force=False):
    """The symbols' texts to write, in order, and the ids kept as edited by hand."""
    old = {} if force or old_text is None else existing_symbols(old_text)
    texts, kept = [], []
    for s in symbols:
        block = old.pop(s.id, None)
        if block is not None and not untouched(block):
            texts.append(block)
            kept.append(s.id)
        else:
            texts.append(stamped(s.svg()))
    for ident, block in old.items():  # symbols the generator no longer makes
        if not untouched(block):
            texts.append(block)
            kept.append(ident)
    return texts, kept


def write(path, registry, symbols, defs, scenes, force=False):
    """Writes the file; returns the ids of the symbols kept as edited by hand."""
    try:
        with open(path, encoding="utf-8") as f:
            old_text = f.read()
    except FileNotFoundError:
        old_text = None
    texts, kept = merge(old_text, symbols, force)
    sheet = Sheet(registry, [s.id for s in symbols], scenes)
    body, filters, (w, h) = sheet.build()
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', HEADER,
             '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
             f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">']
    lines.append("<defs>")
    lines.extend(defs)
    lines.extend(filters)
    lines.append("</defs>")
    lines.extend(texts)
    lines.extend(body)
    lines.append("</svg>")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return kept

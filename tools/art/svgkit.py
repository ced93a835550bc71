"""A small model of the art's authoring format: symbols with states or button looks, shapes and
placements, written as the SVG that tools/pack reads, plus a flattening preview writer that shows
chosen states so the art can be looked at with any SVG viewer.

Only absolute M, L, Q, C and Z path commands are written and transforms only on placements, so
that the packer needs no more of SVG than the authoring format promises. Text widths for the
layout's boxes come from the bundled font's advance widths."""

import math
import re
import struct
from xml.sax.saxutils import escape

FONT_FAMILY = "Quicksand"


def num(v):
    v = round(float(v), 2)
    if v == 0:
        return "0"
    if v == int(v):
        return str(int(v))
    return f"{v:.2f}".rstrip("0").rstrip(".")


def clamp8(v):
    return max(0, min(255, int(round(v))))


def hexc(c):
    if isinstance(c, str):
        return c
    r, g, b = (clamp8(x) for x in c)
    return f"#{r:02x}{g:02x}{b:02x}"


def grey(v):
    return (v, v, v)


def shade(c, f):
    """Darker (f < 1) version of a colour."""
    return tuple(clamp8(x * f) for x in c)


def light(c, f):
    """Lighter version of a colour: f of the way to white."""
    return tuple(clamp8(x + (255 - x) * f) for x in c)


def offset(c, tint):
    """The colour a drawn colour shows under a transform with unit multipliers and these offsets."""
    return tuple(clamp8(a + b) for a, b in zip(c, tint))


def ct_filter(fid, ct):
    """An SVG filter that shows a colour transform (multipliers and offsets) as a viewer would."""
    rm, gm, bm, am, ro, go, bo, ao = ct
    m = (f"{num(rm)} 0 0 0 {ro / 255:.4f} 0 {num(gm)} 0 0 {go / 255:.4f} "
         f"0 0 {num(bm)} 0 {bo / 255:.4f} 0 0 0 {num(am)} {ao / 255:.4f}")
    return (f'<filter id="{fid}" x="-50%" y="-50%" width="200%" height="200%" '
            f'color-interpolation-filters="sRGB"><feColorMatrix type="matrix" values="{m}"/>'
            f'</filter>')


def placed_group(item, place, filter_of):
    """The opening <g> that draws a placement in a viewer: its transform (or `place`, a
    (tx, ty, scale) put instead) and its colour transform as the filter `filter_of` names."""
    if place:
        tx, ty, k = place
        item = Use(item.href, item.name, tx, ty, k, None, item.color, item.visible)
    attrs = []
    t = item.transform()
    if t:
        attrs.append(f'transform="{t}"')
    if item.color is not None:
        attrs.append(f'filter="url(#{filter_of(item.color)})"')
    return f"<g {' '.join(attrs)}>"


def map_points(d, f):
    """A path with f applied to each of its "x,y" points."""
    out = []
    for tok in d.split():
        if "," in tok:
            x, y = f(*(float(v) for v in tok.split(",")))
            out.append(f"{x:g},{y:g}")
        else:
            out.append(tok)
    return " ".join(out)


class Box:
    def __init__(self):
        self.x0 = self.y0 = math.inf
        self.x1 = self.y1 = -math.inf

    def add(self, x, y, pad=0.0):
        self.x0 = min(self.x0, x - pad)
        self.y0 = min(self.y0, y - pad)
        self.x1 = max(self.x1, x + pad)
        self.y1 = max(self.y1, y + pad)

    def union(self, other):
        if other.empty():
            return
        self.add(other.x0, other.y0)
        self.add(other.x1, other.y1)

    def empty(self):
        return self.x0 > self.x1

    @property
    def w(self):
        return self.x1 - self.x0

    @property
    def h(self):
        return self.y1 - self.y0

    @property
    def cx(self):
        return (self.x0 + self.x1) / 2

    @property
    def cy(self):
        return (self.y0 + self.y1) / 2


class Font:
    """Advance widths from a TrueType file (cmap format 4 and hmtx), enough to place labels."""

    def __init__(self, path):
        data = open(path, "rb").read()
        count = struct.unpack(">H", data[4:6])[0]
        tables = {}
        for i in range(count):
            tag, _, off, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            tables[tag.decode("latin-1")] = off
        head = tables["head"]
        self.upem = struct.unpack(">H", data[head + 18:head + 20])[0]
        hhea = tables["hhea"]
        metrics = struct.unpack(">H", data[hhea + 34:hhea + 36])[0]
        hmtx = tables["hmtx"]
        self.advances = [struct.unpack(">H", data[hmtx + 4 * i:hmtx + 4 * i + 2])[0]
                         for i in range(metrics)]
        cmap = tables["cmap"]
        subtables = struct.unpack(">H", data[cmap + 2:cmap + 4])[0]
        self.sub = None
        for i in range(subtables):
            pid, eid, off = struct.unpack(">HHI", data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
            fmt = struct.unpack(">H", data[cmap + off:cmap + off + 2])[0]
            if fmt == 4 and (pid == 0 or (pid == 3 and eid == 1)):
                self.sub = cmap + off
                break
        if self.sub is None:
            raise ValueError(f"{path}: no Unicode cmap of format 4")
        self.data = data
        sub = self.sub
        seg2 = struct.unpack(">H", data[sub + 6:sub + 8])[0]
        seg = seg2 // 2
        self.ends = struct.unpack(f">{seg}H", data[sub + 14:sub + 14 + seg2])
        self.starts = struct.unpack(f">{seg}H", data[sub + 16 + seg2:sub + 16 + 2 * seg2])
        self.deltas = struct.unpack(f">{seg}h", data[sub + 16 + 2 * seg2:sub + 16 + 3 * seg2])
        self.ro_at = sub + 16 + 3 * seg2
        self.range_offsets = struct.unpack(f">{seg}H", data[self.ro_at:self.ro_at + seg2])

    def glyph(self, ch):
        c = ord(ch)
        for i, end in enumerate(self.ends):
            if c <= end:
                if c < self.starts[i]:
                    return 0
                if self.range_offsets[i] == 0:
                    return (c + self.deltas[i]) & 0xFFFF
                at = self.ro_at + 2 * i + self.range_offsets[i] + 2 * (c - self.starts[i])
                g = struct.unpack(">H", self.data[at:at + 2])[0]
                return (g + self.deltas[i]) & 0xFFFF if g else 0
        return 0

    def width(self, text, size):
        total = 0
        for ch in text:
            g = self.glyph(ch)
            total += self.advances[min(g, len(self.advances) - 1)]
        return total * size / self.upem


FONTS = {}


def set_fonts(regular, bold):
    FONTS["normal"] = Font(regular)
    FONTS["bold"] = Font(bold)


class Use:
    def __init__(self, href, name, tx=0.0, ty=0.0, sx=1.0, sy=None, color=None, visible=True):
        self.href = href
        self.name = name
        self.tx, self.ty = tx, ty
        self.sx = sx
        self.sy = sx if sy is None else sy
        self.color = color
        self.visible = visible

    def transform(self):
        parts = []
        if self.tx or self.ty:
            parts.append(f"translate({num(self.tx)},{num(self.ty)})")
        if self.sx != 1 or self.sy != 1:
            if self.sx == self.sy:
                parts.append(f"scale({num(self.sx)})")
            else:
                parts.append(f"scale({num(self.sx)},{num(self.sy)})")
        return " ".join(parts)

    def svg(self):
        a = [f'href="#{self.href}"']
        if self.name:
            a.append(f'data-name="{self.name}"')
        t = self.transform()
        if t:
            a.append(f'transform="{t}"')
        if self.color is not None:
            a.append(f'data-color="{" ".join(num(v) for v in self.color)}"')
        if not self.visible:
            a.append('data-visible="0"')
        return f"<use {' '.join(a)}/>"


def tint_ct(tint, alpha=1.0):
    """A colour transform of unit multipliers (alpha aside) and the given colour offsets."""
    r, g, b = tint
    return (1, 1, 1, alpha, r, g, b, 0)


def style(fill=None, stroke=None, sw=2.5, op=None, fop=None, rule=None):
    a = [f'fill="{hexc(fill)}"' if fill is not None else 'fill="none"']
    if fop is not None:
        a.append(f'fill-opacity="{num(fop)}"')
    if rule:
        a.append(f'fill-rule="{rule}"')
    if stroke is not None:
        a += [f'stroke="{hexc(stroke)}"', f'stroke-width="{num(sw)}"',
              'stroke-linecap="round"', 'stroke-linejoin="round"']
    if op is not None:
        a.append(f'opacity="{num(op)}"')
    return " ".join(a)


_NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


class Canvas:
    """One state or look: a back-to-front list of shapes and placements."""

    def __init__(self, registry):
        self.items = []
        self.box = Box()
        self.registry = registry

    def _pad(self, stroke, sw):
        return sw / 2 if stroke is not None else 0.0

    def rect(self, x, y, w, h, rx=0, **st):
        pad = self._pad(st.get("stroke"), st.get("sw", 2.5))
        self.box.add(x, y, pad)
        self.box.add(x + w, y + h, pad)
        r = f' rx="{num(rx)}"' if rx else ""
        self.items.append(f'<rect x="{num(x)}" y="{num(y)}" width="{num(w)}" height="{num(h)}"{r} '
                          f'{style(**st)}/>')

    def circle(self, cx, cy, r, **st):
        pad = self._pad(st.get("stroke"), st.get("sw", 2.5))
        self.box.add(cx - r, cy - r, pad)
        self.box.add(cx + r, cy + r, pad)
        self.items.append(f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}" {style(**st)}/>')

    def ellipse(self, cx, cy, rx, ry, **st):
        pad = self._pad(st.get("stroke"), st.get("sw", 2.5))
        self.box.add(cx - rx, cy - ry, pad)
        self.box.add(cx + rx, cy + ry, pad)
        self.items.append(f'<ellipse cx="{num(cx)}" cy="{num(cy)}" rx="{num(rx)}" ry="{num(ry)}" '
                          f'{style(**st)}/>')

    def path(self, d, **st):
        pad = self._pad(st.get("stroke"), st.get("sw", 2.5))
        values = [float(v) for v in _NUMBER.findall(d)]
        for i in range(0, len(values) - 1, 2):
            self.box.add(values[i], values[i + 1], pad)
        self.items.append(f'<path d="{d}" {style(**st)}/>')

    def poly(self, pts, **st):
        pad = self._pad(st.get("stroke"), st.get("sw", 2.5))
        for x, y in pts:
            self.box.add(x, y, pad)
        p = " ".join(f"{num(x)},{num(y)}" for x, y in pts)
        self.items.append(f'<polygon points="{p}" {style(**st)}/>')

    def line(self, x1, y1, x2, y2, stroke, sw=2.5, op=None):
        self.box.add(x1, y1, sw / 2)
        self.box.add(x2, y2, sw / 2)
        o = f' opacity="{num(op)}"' if op is not None else ""
        self.items.append(f'<line x1="{num(x1)}" y1="{num(y1)}" x2="{num(x2)}" y2="{num(y2)}" '
                          f'stroke="{hexc(stroke)}" stroke-width="{num(sw)}" '
                          f'stroke-linecap="round"{o}/>')

    def text(self, x, y, s, size, fill, anchor="middle", weight="bold"):
        """Text whose baseline is y, anchored at x (start, middle or end)."""
        if size < MIN_TYPE:
            raise ValueError(f"{s!r}: {size}-unit type is too small to read on a phone")
        w = FONTS[weight].width(s, size)
        x0 = x - (w / 2 if anchor == "middle" else w if anchor == "end" else 0)
        self.box.add(x0, y - size * 0.75)
        self.box.add(x0 + w, y + size * 0.2)
        fw = ' font-weight="bold"' if weight == "bold" else ""
        ta = f' text-anchor="{anchor}"' if anchor != "start" else ""
        self.items.append(f'<text x="{num(x)}" y="{num(y)}" font-family="{FONT_FAMILY}"{fw} '
                          f'font-size="{num(size)}"{ta} fill="{hexc(fill)}">{escape(s)}</text>')
        return w

    def use(self, href, name, tx=0.0, ty=0.0, sx=1.0, sy=None, color=None, visible=True):
        u = Use(href, name, tx, ty, sx, sy, color, visible)
        child = self.registry.get(href)
        if child is not None:
            b = child.bbox()
            if not b.empty():
                self.box.add(tx + b.x0 * u.sx, ty + b.y0 * u.sy)
                self.box.add(tx + b.x1 * u.sx, ty + b.y1 * u.sy)
        self.items.append(u)
        return u


# The stage is squeezed to about 0.61 CSS pixels a unit down on a phone held landscape: 20-unit
# type is the smallest that stays 12 CSS pixels high there.
MIN_TYPE = 20


class Symbol:
    def __init__(self, registry, sid, kind="view"):
        if sid in registry.symbols:
            raise ValueError(f"symbol {sid} defined twice")
        self.id = sid
        self.kind = kind
        self.registry = registry
        self.states = []  # views: Canvas per state, in order
        self.looks = {}   # buttons: rest, press, hit
        self._box = None
        registry.symbols[sid] = self
        registry.order.append(sid)

    def state(self):
        c = Canvas(self.registry)
        self.states.append(c)
        return c

    def look(self, name):
        c = Canvas(self.registry)
        self.looks[name] = c
        return c

    def bbox(self):
        if self._box is None:
            b = Box()
            for c in self.states:
                b.union(c.box)
            for name in ("rest", "press"):
                if name in self.looks:
                    b.union(self.looks[name].box)
            self._box = b
        return self._box

    def parts(self):
        """(key, data attribute, canvas) of each state or look, in file order."""
        if self.kind == "view":
            return [(f"s{i + 1}", f'data-state="{i + 1}"', c) for i, c in enumerate(self.states)]
        return [(k, f'data-look="{k}"', self.looks[k]) for k in ("rest", "press", "hit")
                if k in self.looks]

    def svg(self):
        """The symbol as SVG. Each state or look and each run of its shapes carries an id
        (`CLASS.s3`, `CLASS.s3.p0`), so that the file's visible sheet can show them by reference:
        the packer reads neither the ids nor the nested groups."""
        out = [f'<symbol id="{self.id}" data-kind="{self.kind}" overflow="visible">']
        for key, attr, c in self.parts():
            gid = f"{self.id}.{key}"
            if not c.items:
                out.append(f'  <g id="{gid}" {attr}/>')
                continue
            out.append(f'  <g id="{gid}" {attr}>')
            for kind, k, items in runs(c):
                if kind == "use":
                    out.append("    " + items.svg())
                    continue
                out.append(f'    <g id="{gid}.p{k}">')
                out.extend("      " + item for item in items)
                out.append("    </g>")
            out.append("  </g>")
        out.append("</symbol>")
        return "\n".join(out)


def runs(canvas):
    """A canvas's items as ("shapes", k, [svg text]) runs between ("use", None, Use) items."""
    out, k = [], 0
    for item in canvas.items:
        if isinstance(item, Use):
            out.append(("use", None, item))
        else:
            if not out or out[-1][0] != "shapes":
                out.append(("shapes", k, []))
                k += 1
            out[-1][2].append(item)
    return out


class Registry:
    def __init__(self):
        self.symbols = {}
        self.order = []
        self.gradients = []  # (file, svg text)
        self.file_of = {}  # symbol id -> the art file that holds it
        self.sheet_colours = {}  # look symbol id -> the colour transform the sheet shows it in

    def get(self, sid):
        return self.symbols.get(sid)

    def symbol(self, sid, kind="view"):
        return Symbol(self, sid, kind)


class Preview:
    """Flattens a symbol tree at chosen states into plain SVG (states by instance path)."""

    def __init__(self, registry, defs):
        self.registry = registry
        self.defs = list(defs)
        self.filters = {}

    def _filter(self, ct):
        key = tuple(ct)
        if key not in self.filters:
            fid = f"ct{len(self.filters)}"
            self.filters[key] = (fid, ct_filter(fid, key))
        return self.filters[key][0]

    def flatten(self, sid, path, states, visible, out, places=None):
        sym = self.registry.symbols[sid]
        if sym.kind == "view":
            n = states.get(path, 1)
            canvas = sym.states[n - 1]
        else:
            canvas = sym.looks[states.get(path, "rest")]
        for item in canvas.items:
            if not isinstance(item, Use):
                out.append(item)
                continue
            child_path = f"{path}/{item.name}" if path else item.name
            if not visible.get(child_path, item.visible):
                continue
            out.append(placed_group(item, (places or {}).get(child_path), self._filter))
            self.flatten(item.href, child_path, states, visible, out, places)
            out.append("</g>")

    def write(self, path, sid, states=None, visible=None, places=None, size=(800, 600),
              origin=(0, 0), scale=1):
        body = []
        self.flatten(sid, "", states or {}, visible or {}, body, places)
        self._write(path, body, size, origin, scale)

    def write_sheet(self, path, cells, cols, cell_size, origin, scale=1):
        """Several flattenings side by side: cells are (symbol, states, visible) tuples, each
        drawn with origin at the top-left of its cell."""
        body = []
        cw, ch = cell_size
        for i, (sid, states, visible) in enumerate(cells):
            x, y = (i % cols) * cw + origin[0], (i // cols) * ch + origin[1]
            body.append(f'<g transform="translate({x},{y})">')
            self.flatten(sid, "", states, visible, body)
            body.append("</g>")
        rows = (len(cells) + cols - 1) // cols
        self._write(path, body, (cols * cw, rows * ch), (0, 0), scale)

    def _write(self, path, body, size, origin, scale):
        w, h = size
        ox, oy = origin
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 f'<svg xmlns="http://www.w3.org/2000/svg" width="{w * scale}" height="{h * scale}" '
                 f'viewBox="{ox} {oy} {w} {h}">',
                 "<defs>"] + self.defs + [f for _, f in self.filters.values()] + ["</defs>",
                 f'<rect x="{ox}" y="{oy}" width="{w}" height="{h}" fill="#ffffff"/>'] + body + ["</svg>"]
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

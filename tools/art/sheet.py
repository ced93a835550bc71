"""The visible sheet of an art file: what Inkscape or a browser shows when the file is opened.

Symbols draw nothing by themselves, so the sheet shows them by reference: a scene or two (the
file's main view at the states the game starts it in) and then every state and look that draws
shapes of its own, each in a labelled cell. Shapes are referenced, not copied (`<use>` of the ids
that svgkit gives each state and each run of shapes), so an edit of a symbol shows on the sheet
at once. Colour transforms become feColorMatrix filters, so that the tinted layers, drawn in dark
greys, show their default colours as in the game. The packer reads none of it."""

from xml.sax.saxutils import escape

from svgkit import FONT_FAMILY, ct_filter, num, placed_group, runs

CELL_W, CELL_H, COLS = 170, 190, 10
LABEL = 16
MARGIN = 20


class Sheet:
    def __init__(self, registry, ids, scenes):
        self.reg = registry
        self.ids = ids
        self.own = set(ids)
        self.scenes = scenes
        self.filters = {}

    # colour transforms -----------------------------------------------------------------------

    def _filter(self, ct):
        key = tuple(float(v) for v in ct)
        if key not in self.filters:
            fid = f"sheet_ct{len(self.filters)}"
            self.filters[key] = (fid, ct_filter(fid, key))
        return self.filters[key][0]

    # references ------------------------------------------------------------------------------

    def _ref(self, ident):
        # a drawing of another art file is reached through that file
        sid = ident.split(".")[0]
        prefix = "" if sid in self.own else f"{self.reg.file_of.get(sid, '')}"
        return f'<use xlink:href="{prefix}#{ident}"/>'

    def draw(self, sid, out, states=None, visible=None, places=None, path="", key=None):
        """References that draw symbol `sid` at the given states (instance paths from `sid`)."""
        states, visible, places = states or {}, visible or {}, places or {}
        sym = self.reg.symbols[sid]
        if key is None:
            if sym.kind == "view":
                key = f"s{states.get(path, 1)}"
            else:
                key = "rest"
        canvas = sym.states[int(key[1:]) - 1] if sym.kind == "view" else sym.looks[key]
        for kind, k, item in runs(canvas):
            if kind == "shapes":
                out.append(self._ref(f"{sid}.{key}.p{k}"))
                continue
            child = f"{path}/{item.name}" if path else item.name
            if not visible.get(child, item.visible):
                continue
            out.append(placed_group(item, places.get(child), self._filter))
            self.draw(item.href, out, states, visible, places, child)
            out.append("</g>")

    # layout ----------------------------------------------------------------------------------

    def cells(self):
        """(symbol, key, label, box) of every state and look that draws shapes of its own."""
        out = []
        for sid in self.ids:
            sym = self.reg.symbols[sid]
            for key, _, canvas in sym.parts():
                if key in ("hit", "press") or not any(kind == "shapes" for kind, _, _ in runs(canvas)):
                    continue
                if canvas.box.empty():
                    continue
                label = sid if len(sym.parts()) == 1 else f"{sid} {key}"
                out.append((sid, key, label, canvas.box))
        return out

    def build(self):
        body = ['<g id="sheet">']
        y = MARGIN
        width = COLS * CELL_W + 2 * MARGIN
        clips = []
        for n, (title, sid, states, visible, places, (w, h), (ox, oy)) in enumerate(self.scenes):
            body.append(self._label(MARGIN, y + LABEL, title, 20))
            body.append(f'<g transform="translate({MARGIN},{y + 28})">')
            body.append(f'<rect width="{w}" height="{h}" fill="#ffffff" stroke="#d0c0d8"/>')
            clips.append(f'<clipPath id="sheet_scene{n}"><rect width="{w}" height="{h}"/></clipPath>')
            body.append(f'<g clip-path="url(#sheet_scene{n})">')
            body.append(f'<g transform="translate({ox},{oy})">')
            self.draw(sid, body, states, visible, places)
            body.append("</g>")
            body.append("</g>")
            body.append("</g>")
            y += h + 28 + MARGIN
        cells = self.cells()
        for i, (sid, key, label, box) in enumerate(cells):
            cx = MARGIN + (i % COLS) * CELL_W
            cy = y + (i // COLS) * CELL_H
            inner_w, inner_h = CELL_W - 16, CELL_H - LABEL - 16
            k = min(inner_w / max(box.w, 1), inner_h / max(box.h, 1), 2.0)
            tx = cx + CELL_W / 2 - box.cx * k
            ty = cy + 8 + inner_h / 2 - box.cy * k
            body.append(f'<rect x="{cx + 2}" y="{cy + 2}" width="{CELL_W - 4}" '
                        f'height="{CELL_H - 4}" rx="8" fill="#f6f1f6"/>')
            colour = self.reg.sheet_colours.get(sid)
            attrs = f'transform="translate({num(tx)},{num(ty)}) scale({num(k)})"'
            if colour is not None:
                attrs += f' filter="url(#{self._filter(colour)})"'
            body.append(f"<g {attrs}>")
            self.draw(sid, body, key=key)
            body.append("</g>")
            body.append(self._label(cx + CELL_W / 2, cy + CELL_H - 8, label, 11, "middle"))
        rows = (len(cells) + COLS - 1) // COLS
        height = y + rows * CELL_H + MARGIN
        body.append("</g>")
        return body, [f for _, f in self.filters.values()] + clips, (width, height)

    @staticmethod
    def _label(x, y, text, size, anchor="start"):
        a = f' text-anchor="{anchor}"' if anchor != "start" else ""
        return (f'<text x="{num(x)}" y="{num(y)}" font-family="{FONT_FAMILY}" font-size="{size}"'
                f'{a} fill="#6a3a66">{escape(text)}</text>')

#!/usr/bin/env python3
"""The art generator's round trip: it rewrites the committed art to the same bytes, keeps a
symbol edited by hand, and every file's visible sheet shows drawings that exist."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATE = os.path.join(ROOT, "tools", "art", "generate.py")
ART = os.path.join(ROOT, "assets", "art")
SVG = "{http://www.w3.org/2000/svg}"
XLINK = "{http://www.w3.org/1999/xlink}href"


def symbol_block(text, ident):
    m = re.search(r'<symbol\b[^>]*\bid="%s"[^>]*>.*?</symbol>' % re.escape(ident), text, re.S)
    return m.group(0) if m else None


class Generator(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.art = os.path.join(self.tmp, "art")
        shutil.copytree(ART, self.art)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def generate(self, *args):
        return subprocess.run([sys.executable, GENERATE, "--art", self.art, *args], check=True,
                              capture_output=True, text=True).stdout

    def read(self, name, folder=None):
        with open(os.path.join(folder or self.art, name), encoding="utf-8") as f:
            return f.read()

    def test_the_committed_art_is_what_the_generator_writes(self):
        self.generate()
        for name in sorted(os.listdir(ART)):
            self.assertEqual(self.read(name), self.read(name, ART),
                             f"{name}: run tools/art/generate.py after changing the generator")

    def test_a_symbol_edited_by_hand_survives_the_generator(self):
        doll = self.read("doll.svg")
        block = symbol_block(doll, "look_tops_01")
        edited = re.sub(r'fill="#[0-9a-f]{6}"', 'fill="#12ab34"', block, count=1)
        self.assertNotEqual(block, edited)
        with open(os.path.join(self.art, "doll.svg"), "w", encoding="utf-8") as f:
            f.write(doll.replace(block, edited))
        out = self.generate()
        self.assertIn("kept doll.svg: look_tops_01", out)
        after = self.read("doll.svg")
        self.assertEqual(symbol_block(after, "look_tops_01"), edited)
        # everything else is as the generator writes it
        self.assertEqual(after.replace(edited, block), doll)
        self.generate("--force")
        self.assertEqual(self.read("doll.svg"), doll)

    def test_a_file_saved_by_a_drawing_program_is_no_hand_edit(self):
        # another writer's formatting, attribute order and ids of its own, as a program that
        # saves the whole file leaves it
        ET.register_namespace("", SVG[1:-1])
        ET.register_namespace("xlink", XLINK.split("}")[0][1:])
        path = os.path.join(self.art, "screens.svg")
        tree = ET.parse(path)
        for n, e in enumerate(tree.getroot().iter()):
            if e.tag in (f"{SVG}path", f"{SVG}rect", f"{SVG}circle") and not e.get("id"):
                e.set("id", f"shape{n}")
        tree.write(path, encoding="unicode")
        out = self.generate()
        self.assertNotIn("kept", out)
        self.assertEqual(self.read("screens.svg"), self.read("screens.svg", ART))

    def test_a_symbol_drawn_by_hand_is_kept(self):
        doll = self.read("doll.svg")
        mine = ('<symbol id="my_sticker" data-kind="view"><circle cx="0" cy="0" r="9" '
                'fill="#ff0000"/></symbol>')
        with open(os.path.join(self.art, "doll.svg"), "w", encoding="utf-8") as f:
            f.write(doll.replace("</svg>", mine + "\n</svg>"))
        self.generate()
        self.assertIn(mine, self.read("doll.svg"))

    def test_every_sheet_shows_drawings_that_exist(self):
        ids = {}
        for name in os.listdir(ART):
            root = ET.parse(os.path.join(ART, name)).getroot()
            ids[name] = {e.get("id") for e in root.iter() if e.get("id")}
        for name in os.listdir(ART):
            root = ET.parse(os.path.join(ART, name)).getroot()
            sheet = root.find(f"{SVG}g[@id='sheet']")
            self.assertIsNotNone(sheet, f"{name} has no visible sheet")
            refs = [u.get(XLINK) for u in sheet.iter(f"{SVG}use")]
            self.assertGreater(len(refs), 10, name)
            for ref in refs:
                file, _, ident = ref.partition("#")
                self.assertIn(ident, ids[file or name], f"{name}: {ref}")


if __name__ == "__main__":
    unittest.main()

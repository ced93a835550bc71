/*
 * Feeds small SVG documents to readSymbols and checks the symbols that come back: their states or
 * button looks, and the shapes and placements listed in them. Most tests wrap a fragment with
 * readArt, assert that reading succeeded, pick a symbol with symbolOf and then take items by index
 * through shapeAt and placementAt. Those helpers return references into the ReadResult, so each
 * test keeps the result in a local while it looks at the items. Indexes follow drawing order, back
 * to front, and elements that draw nothing take no index, which is why the item counts are
 * asserted before the details.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/pack/path_data.h"
#include "tools/pack/svg_reader.h"

namespace dressup::pack {
namespace {

using display::Matrix;
using display::PaintKind;
using display::Point;
using display::Rgba;

ReadResult readArt(const std::string& body) {
  std::string text =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "viewBox=\"0 0 400 300\">\n" +
      body + "\n</svg>\n";
  ReadOptions options;
  // PACK_FONTS has to be defined by the build as a string naming the fonts directory; the tests
  // that turn text into outlines depend on it.
  options.fontsDir = PACK_FONTS;
  return readSymbols({{"t.svg", text}}, options);
}

// Returns a reference into r, so r must outlive it: pass a named result, not the temporary from a
// readArt call. A missing name throws, which GoogleTest reports as a failure of that test alone.
const Symbol& symbolOf(const ReadResult& r, const std::string& name) {
  for (const Symbol& s : r.symbols)
    if (s.className == name) return s;
  throw std::runtime_error("no symbol " + name);
}

// Both at() and std::get throw, on an index past the end or on an item of the other kind, so a
// wrong item list fails the test instead of reading bad memory.
const ShapeItem& shapeAt(const StateItems& items, size_t i) {
  return std::get<ShapeItem>(items.at(i));
}
const PlacementItem& placementAt(const StateItems& items, size_t i) {
  return std::get<PlacementItem>(items.at(i));
}

// Needs a path with something in it, because pathBounds gives an empty optional for an empty path
// and the result is dereferenced unchecked. Only the path counts; stroke width does not widen the
// box.
display::Rect boundsOf(const ShapeItem& s) {
  return *pathBounds(s.path);
}

// Compares with a tolerance because composed transforms pick up rounding errors. The label tells
// apart several calls within one test.
void expectMatrix(const Matrix& m, const Matrix& want, const char* what) {
  EXPECT_NEAR(m.xx, want.xx, 1e-9) << what;
  EXPECT_NEAR(m.yx, want.yx, 1e-9) << what;
  EXPECT_NEAR(m.xy, want.xy, 1e-9) << what;
  EXPECT_NEAR(m.yy, want.yy, 1e-9) << what;
  EXPECT_NEAR(m.x0, want.x0, 1e-9) << what;
  EXPECT_NEAR(m.y0, want.y0, 1e-9) << what;
}

TEST(Reader, FlattensNestedGroupsBackToFront) {
  ReadResult r = readArt(R"svg(
    <symbol id="Icon"><rect width="1" height="1"/></symbol>
    <symbol id="Root">
      <rect x="1" y="1" width="2" height="2"/>
      <g transform="translate(10,20) scale(2)">
        <g transform="rotate(90)">
          <rect width="5" height="5"/>
          <use href="#Icon" data-name="icon" transform="translate(1 0)" x="3" y="4"/>
        </g>
      </g>
      <use xlink:href="#Icon"/>
      <title>not drawn</title>
    </symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  // A symbol without data-state groups has its content in a single state, at index 0.
  const StateItems& items = symbolOf(r, "Root").states.at(0);
  // Two rects and two uses: the groups add no items of their own, and the title adds none either.
  ASSERT_EQ(items.size(), 4u);
  display::Rect first = boundsOf(shapeAt(items, 0));
  EXPECT_EQ(first, (display::Rect{1, 1, 3, 3}));
  // rotate(90) takes (5, 5) to (-5, 5); scale(2) and the move make it (0..10, 20..30).
  display::Rect turned = boundsOf(shapeAt(items, 1));
  EXPECT_NEAR(turned.x0, 0, 1e-9);
  EXPECT_NEAR(turned.x1, 10, 1e-9);
  EXPECT_NEAR(turned.y0, 20, 1e-9);
  EXPECT_NEAR(turned.y1, 30, 1e-9);
  const PlacementItem& icon = placementAt(items, 2);
  EXPECT_EQ(icon.name, "icon");
  EXPECT_EQ(icon.symbol, "Icon");
  // The use's own transform comes before its x and y: the origin lands at (4, 4), turned.
  Point origin = icon.matrix.apply({0, 0});
  // Traced from the inside out: translate(1 0) plus x and y gives (4, 4), rotate(90) makes it (-4,
  // 4), scale(2) makes it (-8, 8), and the move by (10, 20) ends at (2, 28).
  EXPECT_NEAR(origin.x, 10 - 8, 1e-9);
  EXPECT_NEAR(origin.y, 20 + 8, 1e-9);
  const PlacementItem& plain = placementAt(items, 3);
  // The name comes from data-name alone; it does not fall back to the id of the placed symbol.
  EXPECT_TRUE(plain.name.empty());
  EXPECT_EQ(plain.matrix, Matrix{});
  EXPECT_TRUE(plain.visible);
  EXPECT_TRUE(plain.color.isIdentity());
}

TEST(Reader, PlacementAttributes) {
  ReadResult r = readArt(R"svg(
    <symbol id="Dot"><circle r="1"/></symbol>
    <symbol id="Root">
      <use href="#Dot" data-name="tinted" data-color="1 0.5 0 1 200, 150, 50 0" data-visible="0"/>
      <g opacity="0.5"><use href="#Dot" data-color="1 1 1 1 0 0 0 100" opacity="0.5"/></g>
      <g visibility="hidden"><use href="#Dot" data-visible="1"/></g>
    </symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  const StateItems& items = symbolOf(r, "Root").states.at(0);
  const PlacementItem& tinted = placementAt(items, 0);
  // A hidden placement keeps its place in the list with visible off, whereas a hidden shape is
  // dropped altogether, as OpacityFoldsIntoPaintAlpha shows.
  EXPECT_FALSE(tinted.visible);
  // Four multipliers come first, then four offsets, both in the order red, green, blue, alpha. The
  // input mixes spaces and commas on purpose, since either may separate the numbers.
  EXPECT_EQ(tinted.color, (display::ColorTransform{1, 0.5, 0, 1, 200, 150, 50, 0}));
  // Opacity on a placement and its groups scales its alpha channel, offset included.
  const PlacementItem& faded = placementAt(items, 1);
  EXPECT_TRUE(faded.visible);
  // Group 0.5 times placement 0.5 is 0.25. The alpha offset of 100 is scaled by the same factor to
  // 25; leaving it alone would make the faded icon too opaque.
  EXPECT_DOUBLE_EQ(faded.color.am, 0.25);
  EXPECT_DOUBLE_EQ(faded.color.ao, 25);
  // data-visible="1" cannot bring back a placement inside a hidden group.
  EXPECT_FALSE(placementAt(items, 2).visible);
}

TEST(Reader, StatesAndLooks) {
  ReadResult r = readArt(R"svg(
    <symbol id="Layer">
      <desc>states in any order</desc>
      <g data-state="2"><rect width="2" height="2"/></g>
      <g data-state="1"><rect width="1" height="1"/></g>
      <g data-state="3"/>
    </symbol>
    <symbol id="Plain"><rect width="1" height="1"/><rect width="2" height="2"/></symbol>
    <symbol id="Icon"><rect x="1" y="1" width="2" height="2" fill="#808080"/></symbol>
    <symbol id="Button" data-kind="button">
      <g data-look="press"><rect width="9" height="9"/></g>
      <g data-look="rest">
        <rect width="10" height="10"/>
        <use href="#Icon" transform="scale(2)" data-color="1 1 1 1 100 0 0 0"/>
        <use href="#Icon" data-visible="0"/>
      </g>
    </symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  const Symbol& layer = symbolOf(r, "Layer");
  ASSERT_EQ(layer.states.size(), 3u);
  // State numbers count from 1, so data-state="1" lands at index 0 although it is written second.
  // The differing widths tell which group ended up where.
  EXPECT_EQ(boundsOf(shapeAt(layer.states[0], 0)).x1, 1);
  EXPECT_EQ(boundsOf(shapeAt(layer.states[1], 0)).x1, 2);
  // An empty state group still counts as a state, so the symbol keeps three and the last one shows
  // nothing.
  EXPECT_TRUE(layer.states[2].empty());

  const Symbol& plain = symbolOf(r, "Plain");
  ASSERT_EQ(plain.states.size(), 1u);
  // Without data-state, sibling elements share one state rather than becoming a state each.
  EXPECT_EQ(plain.states[0].size(), 2u);

  const Symbol& button = symbolOf(r, "Button");
  EXPECT_EQ(button.kind, SymbolKind::Button);
  // A button keeps its content in its looks and leaves the state list empty. The hit look stays
  // unset when the art has none.
  EXPECT_TRUE(button.states.empty());
  EXPECT_FALSE(button.hit);
  ASSERT_EQ(button.press.size(), 1u);
  // A look holds shapes only: the placed icon is drawn in, moved and coloured; the hidden one
  // draws nothing.
  ASSERT_EQ(button.rest.size(), 2u);
  const ShapeItem& icon = shapeAt(button.rest, 1);
  // The icon's rect from (1, 1) to (3, 3), doubled by the scale of its use.
  EXPECT_EQ(boundsOf(icon), (display::Rect{2, 2, 6, 6}));
  // The colour transform is already worked into the fill: #808080 is 128 per channel, and the
  // offset of 100 lifts red to 228.
  EXPECT_EQ(icon.fill.color, (Rgba{228, 128, 128, 255}));
}

TEST(Reader, Strokes) {
  ReadResult r = readArt(R"svg(
    <symbol id="Root">
      <g stroke="#123456" stroke-width="3" stroke-linecap="round" style="stroke-linejoin: bevel">
        <line x2="10" stroke-opacity="0.5"/>
        <path d="M0 0L5 5" transform="scale(2)" stroke-miterlimit="10" fill="none"/>
        <path d="M0 0L5 5" transform="scale(2 8)" style="stroke-width: 1" stroke-width="9"/>
        <rect width="4" height="4" stroke="none"/>
        <rect width="4" height="4" stroke-width="0" fill="none"/>
      </g>
    </symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  const StateItems& items = symbolOf(r, "Root").states.at(0);
  ASSERT_EQ(items.size(), 4u);  // the last rect paints nothing and is left out
  const ShapeItem& line = shapeAt(items, 0);
  EXPECT_EQ(line.fill.kind, PaintKind::None);  // a line is never filled
  ASSERT_TRUE(line.stroke);
  // The group's colour with the line's own opacity: 255 * 0.5 = 127.5, rounded up to 128.
  EXPECT_EQ(line.stroke->paint.color, (Rgba{0x12, 0x34, 0x56, 128}));
  EXPECT_EQ(line.stroke->width, 3);
  EXPECT_EQ(line.stroke->cap, display::LineCap::Round);
  EXPECT_EQ(line.stroke->join, display::LineJoin::Bevel);
  const ShapeItem& scaled = shapeAt(items, 1);
  EXPECT_EQ(scaled.fill.kind, PaintKind::None);
  // Transforms are folded into the path, so the width must be scaled along with it: 3 * 2 = 6.
  EXPECT_DOUBLE_EQ(scaled.stroke->width, 6);
  // The miter limit is a ratio of lengths and therefore stays 10 under the same scale.
  EXPECT_DOUBLE_EQ(scaled.stroke->miterLimit, 10);
  // The style attribute wins over the attribute; a non-uniform scale takes sqrt(|det|) = 4.
  const ShapeItem& stretched = shapeAt(items, 2);
  // Here sqrt(2 * 8) = 4 times the style's width of 1. Had the attribute's 9 won, the result would
  // be 36.
  EXPECT_DOUBLE_EQ(stretched.stroke->width, 4);
  // With no fill given anywhere, the SVG default applies: opaque black.
  EXPECT_EQ(stretched.fill.color, (Rgba{0, 0, 0, 255}));
  // stroke="none" on the element cancels the stroke inherited from the group. The rect remains an
  // item because it still has its default fill.
  EXPECT_FALSE(shapeAt(items, 3).stroke);
}

TEST(Reader, OpacityFoldsIntoPaintAlpha) {
  ReadResult r = readArt(R"svg(
    <symbol id="Root">
      <g opacity="0.5">
        <g style="opacity:50%">
          <rect width="1" height="1" fill="#ff000080" fill-opacity="0.5" stroke="blue"/>
        </g>
      </g>
      <rect width="1" height="1" fill="white" fill-opacity="0"/>
      <rect width="1" height="1" fill="none"/>
      <rect width="1" height="1" visibility="hidden"/>
      <g display="none"><rect width="1" height="1"/></g>
    </symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  const StateItems& items = symbolOf(r, "Root").states.at(0);
  // An invisible fill stays: it is still a pointer hit area. No paint at all draws nothing.
  ASSERT_EQ(items.size(), 2u);
  const ShapeItem& folded = shapeAt(items, 0);
  EXPECT_EQ(folded.fill.color.a, 16);  // 128 * 0.5 * 0.25
  // Blue at 255 * 0.25 = 63.75, rounded to 64. Only the two group opacities apply, because
  // fill-opacity leaves the stroke alone.
  EXPECT_EQ(folded.stroke->paint.color.a, 64);
  // The kind stays Solid at zero alpha, which keeps this apart from fill="none", whose kind is
  // None.
  EXPECT_EQ(shapeAt(items, 1).fill.kind, PaintKind::Solid);
  EXPECT_EQ(shapeAt(items, 1).fill.color.a, 0);
}

TEST(Reader, GradientsInBoundingBoxAndUserSpace) {
  ReadResult r = readArt(R"svg(
    <defs>
      <linearGradient id="base" x2="0.5" spreadMethod="reflect">
        <stop offset="0" stop-color="red"/>
        <stop offset="50%" style="stop-color: lime; stop-opacity: 0.5"/>
        <stop offset="0.25" stop-color="blue"/>
      </linearGradient>
      <linearGradient id="box" href="#base" y2="1" gradientTransform="rotate(90 .5 .5)"/>
      <linearGradient id="user" xlink:href="#base" gradientUnits="userSpaceOnUse"
                      x1="10%" x2="50%" y2="0"/>
      <radialGradient id="ring" cx="5" cy="6" r="7" gradientUnits="userSpaceOnUse">
        <stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#000"/>
      </radialGradient>
      <radialGradient id="focal" href="#ring" fx="1" fy="2" fr="0.5" gradientUnits="objectBoundingBox"/>
      <linearGradient id="single"><stop offset="0.3" stop-color="navy"/></linearGradient>
    </defs>
    <symbol id="Root">
      <rect x="10" y="20" width="100" height="50" fill="url(#box)" fill-opacity="0.5"/>
      <g transform="translate(5 5)">
        <rect width="10" height="10" fill="url(#user)"/>
        <circle r="3" fill="url(#ring)" stroke="url('#focal')"/>
      </g>
      <rect width="10" height="10" fill="url(#single)"/>
      <line x2="10" stroke="url(#box)"/>
      <rect width="10" height="10" fill="url(#elsewhere) teal"/>
    </symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  const StateItems& items = symbolOf(r, "Root").states.at(0);
  ASSERT_EQ(items.size(), 5u);  // no area, no bounding-box paint: the line draws nothing

  const display::Paint& box = shapeAt(items, 0).fill;
  EXPECT_EQ(box.kind, PaintKind::Linear);
  EXPECT_EQ(box.p0, (Point{0, 0}));
  EXPECT_EQ(box.p1, (Point{0.5, 1}));  // x2 from the base, y2 its own
  EXPECT_EQ(box.spread, display::Spread::Reflect);
  // Gradient space -> box (100 x 50 at 10, 20) after the gradient's own rotation.
  Point centre = box.gradientMatrix.apply({0.5, 0.5});
  // The rotation turns about (0.5, 0.5), so that point stays put and shows the box mapping alone:
  // 10 + 0.5 * 100 = 60 and 20 + 0.5 * 50 = 45.
  EXPECT_NEAR(centre.x, 60, 1e-9);
  EXPECT_NEAR(centre.y, 45, 1e-9);
  Point corner = box.gradientMatrix.apply({0, 0});
  // The rotation takes (0, 0) to (1, 0), the box's top right corner, at (10 + 100, 20). Applying
  // the box before the rotation would land elsewhere, so this point pins the order.
  EXPECT_NEAR(corner.x, 110, 1e-9);
  EXPECT_NEAR(corner.y, 20, 1e-9);
  // Stops from the base; offsets never go back; every alpha times the fill opacity.
  ASSERT_EQ(box.stops.size(), 3u);
  EXPECT_EQ(box.stops[1].offset, 0.5);
  // Written as 0.25 after a stop at 0.5, so it is raised to 0.5.
  EXPECT_EQ(box.stops[2].offset, 0.5);
  EXPECT_EQ(box.stops[0].color, (Rgba{255, 0, 0, 128}));
  // The stop's own 0.5 times the fill opacity of 0.5, on 255, gives 63.75, rounded to 64.
  EXPECT_EQ(box.stops[1].color, (Rgba{0, 255, 0, 64}));

  const display::Paint& user = shapeAt(items, 1).fill;
  // User-space percentages are of the viewBox (400 wide); the group's move is in the matrix.
  EXPECT_EQ(user.p0, (Point{40, 0}));
  // 10% and 50% of 400 are 40 and 200. Changing the viewBox in readArt changes these numbers.
  EXPECT_EQ(user.p1, (Point{200, 0}));
  expectMatrix(user.gradientMatrix, Matrix::translate(5, 5), "user");

  const ShapeItem& circle = shapeAt(items, 2);
  EXPECT_EQ(circle.fill.kind, PaintKind::Radial);
  // For radial paint, p1 and r1 hold the outer circle, p0 and r0 the focal one.
  EXPECT_EQ(circle.fill.p1, (Point{5, 6}));
  EXPECT_EQ(circle.fill.p0, (Point{5, 6}));  // the focus defaults to the centre
  EXPECT_EQ(circle.fill.r1, 7);
  const display::Paint& focal = circle.stroke->paint;
  // The focus keeps its raw numbers even in bounding-box units, outside 0 to 1 as well; the matrix
  // does the mapping to the box.
  EXPECT_EQ(focal.p0, (Point{1, 2}));
  EXPECT_EQ(focal.r0, 0.5);
  // This gradient has no stops of its own, so both come from the one it refers to.
  EXPECT_EQ(focal.stops.size(), 2u);
  // The circle's box is (-3..3) in its own space, then moved by the group.
  expectMatrix(focal.gradientMatrix, Matrix{6, 0, 0, 6, 2, 2}, "focal");

  const display::Paint& single = shapeAt(items, 3).fill;
  // One stop leaves nothing to blend, so the paint becomes that stop's plain colour and its offset
  // of 0.3 plays no part.
  EXPECT_EQ(single.kind, PaintKind::Solid);
  EXPECT_EQ(single.color, (Rgba{0, 0, 128, 255}));
  EXPECT_EQ(shapeAt(items, 4).fill.color, (Rgba{0, 128, 128, 255}));  // the fallback colour
}

TEST(Reader, PaintOrderPutsTheStrokeUnderTheFill) {
  ReadResult r = readArt(R"svg(
    <symbol id="Root"><rect width="4" height="4" fill="red" stroke="blue" paint-order="stroke"/></symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  const StateItems& items = symbolOf(r, "Root").states.at(0);
  // One element becomes two items. Since the list runs back to front, the stroke has to come first
  // to lie under the fill.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(shapeAt(items, 0).stroke);
  EXPECT_EQ(shapeAt(items, 0).fill.kind, PaintKind::None);
  EXPECT_FALSE(shapeAt(items, 1).stroke);
  EXPECT_EQ(shapeAt(items, 1).fill.color, (Rgba{255, 0, 0, 255}));
}

TEST(Reader, ShapeElements) {
  ReadResult r = readArt(R"svg(
    <symbol id="Root">
      <rect x="1" y="2" width="10" height="6" rx="20"/>
      <circle cx="5" cy="5" r="2"/>
      <ellipse cx="0" cy="0" rx="4" ry="1"/>
      <polygon points="0,0 10,0 10,10"/>
      <polyline points="0 0 5 5 10 0" fill="none" stroke="black"/>
      <rect width="0" height="5"/>
      <circle r="0"/>
    </symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  const StateItems& items = symbolOf(r, "Root").states.at(0);
  // The rect of zero width and the circle of zero radius draw nothing and leave no items.
  ASSERT_EQ(items.size(), 5u);
  // rx is clamped to half the width, ry follows it and is clamped to half the height.
  display::Rect rounded = boundsOf(shapeAt(items, 0));
  EXPECT_NEAR(rounded.x0, 1, 1e-9);
  EXPECT_NEAR(rounded.x1, 11, 1e-9);
  EXPECT_NEAR(rounded.y1, 8, 1e-9);
  display::Rect circle = boundsOf(shapeAt(items, 1));
  EXPECT_NEAR(circle.x0, 3, 1e-9);
  EXPECT_NEAR(circle.y1, 7, 1e-9);
  display::Rect ellipse = boundsOf(shapeAt(items, 2));
  EXPECT_NEAR(ellipse.x1, 4, 1e-9);
  EXPECT_NEAR(ellipse.y0, -1, 1e-9);
  // A polygon closes its path and a polyline leaves it open, which matters once the outline is
  // stroked.
  EXPECT_EQ(shapeAt(items, 3).path.verbs.back(), display::PathVerb::Close);
  EXPECT_NE(shapeAt(items, 4).path.verbs.back(), display::PathVerb::Close);
}

TEST(Reader, TextBecomesOutlines) {
  ReadResult r = readArt(R"svg(
    <symbol id="Root">
      <text x="100" y="50" font-family="Quicksand" font-size="40" fill="navy">Play</text>
      <text x="100" y="150" font-size="40" text-anchor="middle">  Play  </text>
      <text x="100" y="250" font-size="40" text-anchor="end" font-weight="bold">Play</text>
      <text x="0" y="300" font-size="20">A<tspan fill="red" dx="5">B</tspan></text>
      <text x="0" y="0" font-size="20">   </text>
    </symbol>)svg");
  ASSERT_TRUE(r) << r.error;
  const StateItems& items = symbolOf(r, "Root").states.at(0);
  // Four texts with visible characters give five items, as the tspan gets an item of its own; the
  // text of spaces alone gives none.
  ASSERT_EQ(items.size(), 5u);
  display::Rect start = boundsOf(shapeAt(items, 0));
  // "Play" at 40 units: about 70 wide; cap height about 0.7 em above the baseline.
  EXPECT_NEAR(start.x0, 100, 5);
  // The limits are loose because the exact width depends on the font's outlines.
  EXPECT_GT(start.width(), 55);
  EXPECT_LT(start.width(), 95);
  EXPECT_NEAR(start.y0, 50 - 28, 5);
  EXPECT_GT(start.y1, 50 + 5);  // the descender of the y
  EXPECT_EQ(shapeAt(items, 0).fill.color, (Rgba{0, 0, 128, 255}));
  EXPECT_EQ(shapeAt(items, 0).fillRule, display::FillRule::NonZero);

  display::Rect middle = boundsOf(shapeAt(items, 1));
  EXPECT_NEAR((middle.x0 + middle.x1) / 2, 100, 3);  // the spaces are dropped
  // The second text names no font family, so equal widths also tie the default font to the one
  // named in the first.
  EXPECT_NEAR(middle.width(), start.width(), 0.01);
  display::Rect end = boundsOf(shapeAt(items, 2));
  EXPECT_NEAR(end.x1, 100, 4);
  EXPECT_GT(end.width(), start.width());  // bold is wider

  // A tspan continues the line in its own paint.
  display::Rect a = boundsOf(shapeAt(items, 3)), b = boundsOf(shapeAt(items, 4));
  // dx="5" moves B on from where A's advance ends, while a.x1 is the edge of A's ink, so the check
  // asks only for a gap above 4.
  EXPECT_GT(b.x0, a.x1 + 4);
  EXPECT_EQ(shapeAt(items, 4).fill.color, (Rgba{255, 0, 0, 255}));
}

// Text outlines take far more memory than their characters: a text beyond any label is refused
// before it is laid out.
TEST(Reader, RefusesATextTooLongToOutline) {
  auto text = [](size_t characters) {
    return "<symbol id=\"t\"><text font-size=\"10\">" + std::string(characters, 'a') +
           "</text></symbol>";
  };
  // Exactly at the limit is still accepted; one character more is refused below.
  EXPECT_TRUE(readArt(text(10'000)));
  const ReadResult r = readArt(text(10'001));
  EXPECT_EQ(r.error, "t.svg:2: the text has 10001 characters, more than the limit of 10000");
}

TEST(Reader, PlacementsMayCrossFiles) {
  // No fonts directory is set: the only text here lies outside any symbol and must not require
  // one.
  ReadOptions options;
  std::string a = R"svg(<svg xmlns="http://www.w3.org/2000/svg">
    <symbol id="Root"><use href="#Part"/><rect width="1" height="1" fill="url(#shade)"/></symbol>
  </svg>)svg";
  std::string b = R"svg(<svg xmlns="http://www.w3.org/2000/svg">
    <linearGradient id="shade"><stop offset="0"/><stop offset="1" stop-color="#fff"/></linearGradient>
    <symbol id="Part"><rect width="1" height="1"/></symbol>
    <g id="preview"><use href="#Nowhere"/><text>preview only, no font needed</text></g>
  </svg>)svg";
  ReadResult r = readSymbols({{"a.svg", a}, {"b.svg", b}}, options);
  // Succeeds although the preview group places a symbol that does not exist, because content
  // outside symbols is not resolved.
  ASSERT_TRUE(r) << r.error;
  ASSERT_EQ(r.symbols.size(), 2u);
  // Symbols come in the order of the files, even though Root places a Part that is defined later.
  EXPECT_EQ(r.symbols[0].className, "Root");
  EXPECT_EQ(r.symbols[1].className, "Part");
  EXPECT_EQ(r.definedAt.at("Part").str(), "b.svg:3");
}

}  // namespace
}  // namespace dressup::pack

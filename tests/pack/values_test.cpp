/*
 * Exercises the parsers for SVG attribute text: transform lists, colours, lengths and style
 * declarations. Most tests run a table of inputs through one parser and compare the parsed value,
 * then feed it malformed text and expect no value. Transforms are judged by where they send a
 * point, so the tests do not depend on how a matrix is stored.
 */
#include <gtest/gtest.h>

#include "tools/pack/svg_values.h"

namespace dressup::pack {
namespace {

using display::Point;
using display::Rgba;

TEST(Transform, ComposesTheListLeftToRight) {
  // With a centre, rotate works on the offset from it: for "rotate(90 10 10)" the point (10,0)
  // lies at (0,-10) from the centre, turns to (10,0) and lands on (20,10). A matrix lists its
  // columns in turn, so (1,1) gives x = 1+3+5 = 9 and y = 2+4+6 = 12.
  struct Case {
    const char* text;
    Point in, out;
  } cases[] = {
      {"translate(10,20)", {1, 1}, {11, 21}},
      {"translate(10)", {1, 1}, {11, 1}},
      {"scale(2)", {1, 3}, {2, 6}},
      {"scale(2 -1)", {1, 3}, {2, -3}},
      {"rotate(90)", {1, 0}, {0, 1}},
      {"rotate(90 10 10)", {10, 0}, {20, 10}},
      {"skewX(45)", {0, 2}, {2, 2}},
      {"skewY(45)", {2, 0}, {2, 2}},
      {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
      // The rightmost applies first: scale, then move.
      {"translate(10 0) scale(2)", {1, 1}, {12, 2}},
      {"scale(2),translate(10 0)", {1, 1}, {22, 2}},
      {"  translate( 1e1 , -5 )rotate(180)  ", {1, 0}, {9, -5}},
      {"", {3, 4}, {3, 4}},
  };
  for (const Case& c : cases) {
    auto m = parseTransform(c.text);
    // The value is dereferenced next, so a failed parse has to end the test here.
    ASSERT_TRUE(m.value) << c.text << ": " << m.error;
    Point p = m.value->apply(c.in);
    // Rotations and skews go through trigonometric functions, whose results are not exact, hence
    // the tolerance.
    EXPECT_NEAR(p.x, c.out.x, 1e-9) << c.text;
    EXPECT_NEAR(p.y, c.out.y, 1e-9) << c.text;
  }
}

TEST(Transform, RefusesBadLists) {
  for (const char* bad : {"translate(1 2 3)", "rotate(1 2)", "matrix(1 2 3)", "spin(3)",
                          "translate(1", "translate 1 2", "scale(a)", "translate(1,)", "(1)"}) {
    auto m = parseTransform(bad);
    EXPECT_FALSE(m.value) << bad;
    EXPECT_FALSE(m.error.empty()) << bad;
  }
}

TEST(Color, ReadsEveryForm) {
  // A short hex digit is doubled, so 8 becomes 0x88 = 136. Fractions round to the nearest step:
  // alpha 0.5 is 127.5 and gives 128, and 25% is 63.75 and gives 64. Channels out of range are
  // clamped, not refused: 300 becomes 255 and -5 becomes 0.
  struct Case {
    const char* text;
    Rgba rgba;
  } cases[] = {
      {"#f80", {255, 136, 0, 255}},
      {"#F808", {255, 136, 0, 136}},
      {"#12ab34", {0x12, 0xab, 0x34, 255}},
      {"#12AB3480", {0x12, 0xab, 0x34, 0x80}},
      {"rgb(1, 2, 3)", {1, 2, 3, 255}},
      {"rgba(1,2,3,0.5)", {1, 2, 3, 128}},
      {"rgb(100%, 50%, 0%)", {255, 128, 0, 255}},
      {"rgb(300, -5, 3)", {255, 0, 3, 255}},
      {"rgb(10 20 30 / 25%)", {10, 20, 30, 64}},
      {"RGB(10 20 30)", {10, 20, 30, 255}},
      {"red", {255, 0, 0, 255}},
      {"CornflowerBlue", {0x64, 0x95, 0xed, 255}},
      {"yellowgreen", {0x9a, 0xcd, 0x32, 255}},
      {" aliceblue ", {0xf0, 0xf8, 0xff, 255}},
      {"transparent", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto v = parseColor(c.text);
    ASSERT_TRUE(v.value) << c.text << ": " << v.error;
    EXPECT_EQ(*v.value, c.rgba) << c.text;
  }
  for (const char* bad : {"", "#12", "#ggg", "#1234567", "rgb(1,2)", "rgb(1 2 3", "nocolor",
                          "rgb(1, 2, x)", "rgb(1 2 / 3)"}) {
    auto v = parseColor(bad);
    EXPECT_FALSE(v.value) << bad;
    EXPECT_NE(v.error.find("bad colour"), std::string::npos) << bad;
  }
}

TEST(Length, TakesUserUnitsAndAbsoluteUnits) {
  EXPECT_DOUBLE_EQ(*parseLength("12").value, 12);
  EXPECT_DOUBLE_EQ(*parseLength(" 2.5px ").value, 2.5);
  EXPECT_DOUBLE_EQ(*parseLength("1in").value, 96);
  // A point is 1/72 inch and an inch is 96 user units, so 72pt equals 1in.
  EXPECT_DOUBLE_EQ(*parseLength("72pt").value, 96);
  EXPECT_FALSE(parseLength("50%").value);
  EXPECT_FALSE(parseLength("3furlongs").value);
  EXPECT_FALSE(parseLength("px").value);
}

TEST(StyleAttribute, SplitsDeclarations) {
  // Names are trimmed and lowercased, "!important" is cut from the value, and both the empty
  // declaration and the one without a colon are dropped.
  auto d = parseStyleDeclarations("fill: #fff ;Stroke-Width:2px;; bogus ; opacity:.5 !important");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], (std::pair<std::string, std::string>{"fill", "#fff"}));
  EXPECT_EQ(d[1], (std::pair<std::string, std::string>{"stroke-width", "2px"}));
  EXPECT_EQ(d[2], (std::pair<std::string, std::string>{"opacity", ".5"}));
}

}  // namespace
}  // namespace dressup::pack

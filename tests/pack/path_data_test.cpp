#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/pack/path_data.h"

namespace dressup::pack {
namespace {

using display::PathVerb;
using display::Point;

// Verbs as letters (M L Q C Z) and points rounded to 1e-3, so that a case fits on a line.
std::string describe(const display::Path& p) {
  std::string out;
  size_t pi = 0;
  for (PathVerb v : p.verbs) {
    static const char* letters = "MLQCZ";
    static const int counts[] = {1, 1, 2, 3, 0};
    if (!out.empty()) out += ' ';
    out += letters[static_cast<int>(v)];
    for (int i = 0; i < counts[static_cast<int>(v)]; ++i, ++pi) {
      auto r = [](double x) {
        double v = std::round(x * 1000) / 1000;
        if (v == 0) v = 0;  // no "-0"
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
      };
      out += (i ? " " : "") + r(p.points[pi].x) + "," + r(p.points[pi].y);
    }
  }
  return out;
}

TEST(PathData, ParsesTheGrammar) {
  struct Case {
    const char* d;
    const char* expected;
  } cases[] = {
      {"M10 20L30 40", "M10,20 L30,40"},
      {"m10 20 l5 5 h10 v-5 z", "M10,20 L15,25 L25,25 L25,20 Z"},
      {"M1 2H5V7h-1v-2", "M1,2 L5,2 L5,7 L4,7 L4,5"},
      // Implicit repetition: pairs after a moveto are linetos, of the same relativity.
      {"M0 0 10 10 20 0", "M0,0 L10,10 L20,0"},
      {"m1 1 2 2", "M1,1 L3,3"},
      {"M0,0L1,1,2,2", "M0,0 L1,1 L2,2"},
      // Compact numbers.
      {"M1.5.5L-1-2", "M1.5,0.5 L-1,-2"},
      {"M1e1 1E-1l+2-.5", "M10,0.1 L12,-0.4"},
      {"M.5,.5", ""},  // a lone moveto draws nothing
      // Smooth curves reflect the previous control point, or start at the pen without one.
      {"M0 0C0 10 10 10 10 0S20 -10 20 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
      {"M0 0S5 5 10 0", "M0,0 C0,0 5,5 10,0"},
      {"M0 0Q5 10 10 0T20 0", "M0,0 Q5,10 10,0 Q15,-10 20,0"},
      {"M0 0q5 10 10 0t10 0t10 0", "M0,0 Q5,10 10,0 Q15,-10 20,0 Q25,10 30,0"},
      {"M0 0L5 5T10 0", "M0,0 L5,5 Q5,5 10,0"},
      // Drawing after a closepath starts again at the closed subpath's start.
      {"M1 1L10 0Z L5 5", "M1,1 L10,0 Z M1,1 L5,5"},
      {"M1 1L10 0zm2 2l1 0", "M1,1 L10,0 Z M3,3 L4,3"},
      // Arcs: a half circle each way, flags without separators, radii scaled up when too small,
      // a line for a zero radius, nothing for no move.
      {"M0 0A10 10 0 0 1 20 0", "M0,0 C0,-5.523 4.477,-10 10,-10 C15.523,-10 20,-5.523 20,0"},
      {"M0 0a10 10 0 0020 0", "M0,0 C0,5.523 4.477,10 10,10 C15.523,10 20,5.523 20,0"},
      {"M0 0A1 1 0 0 1 20 0", "M0,0 C0,-5.523 4.477,-10 10,-10 C15.523,-10 20,-5.523 20,0"},
      {"M0 0A0 5 0 0 1 20 0", "M0,0 L20,0"},
      {"M0 0A5 5 0 0 1 0 0", ""},
      {"  ", ""},
  };
  for (const Case& c : cases) {
    PathDataResult r = parsePathData(c.d);
    ASSERT_FALSE(r.error) << c.d << ": " << r.error->message;
    EXPECT_EQ(describe(r.path), c.expected) << c.d;
  }
}

TEST(PathData, LargeArcAndRotationEndExactlyOnTheEndpoint) {
  // Three quarters of a circle of radius 10 about (10, 0), and an ellipse turned by 30 degrees.
  struct Case {
    const char* d;
    Point end;
  } cases[] = {{"M0 0A10 10 0 1 1 10 10", {10, 10}}, {"M0 0A20 10 30 1 0 15 12", {15, 12}}};
  for (const Case& c : cases) {
    PathDataResult r = parsePathData(c.d);
    ASSERT_FALSE(r.error);
    EXPECT_GE(r.path.verbs.size(), 4u) << c.d;  // a cubic spans at most a quarter turn
    EXPECT_NEAR(r.path.points.back().x, c.end.x, 1e-9) << c.d;
    EXPECT_NEAR(r.path.points.back().y, c.end.y, 1e-9) << c.d;
  }
  auto box = pathBounds(parsePathData("M0 0A10 10 0 1 1 10 10").path);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->x0, 0, 0.05);
  EXPECT_NEAR(box->x1, 20, 0.05);
  EXPECT_NEAR(box->y0, -10, 0.05);
  EXPECT_NEAR(box->y1, 10, 0.05);
}

TEST(PathData, RefusesBadDataAndSaysWhere) {
  struct Case {
    const char* d;
    size_t position;
    const char* message;
  } cases[] = {
      {"L10 10", 0, "must start with a moveto"},
      {"10 10", 0, "must start with a moveto"},
      {"M10", 3, "'M' needs 2 numbers"},
      {"M10 10 L20 x", 11, "bad number at 'x'"},
      {"M0 0 Q1 1", 9, "'Q' needs 4 numbers"},
      {"M1 1 Z 5", 7, "closepath takes no numbers"},
      {"M0 0 X1 1", 5, "unknown path command 'X'"},
      {"M0 0 A1 1 0 2 1 5 5", 12, "arc flag"},
      {"M0 0 L1,,2", 8, "expected a number after ','"},
      {"M0,0,", 4, "ends with ','"},
      {"M1e400 0", 1, "bad number"},
      {"M0 0 #", 5, "unexpected '#'"},
  };
  for (const Case& c : cases) {
    PathDataResult r = parsePathData(c.d);
    ASSERT_TRUE(r.error) << c.d;
    EXPECT_EQ(r.error->position, c.position) << c.d;
    EXPECT_NE(r.error->message.find(c.message), std::string::npos)
        << c.d << ": " << r.error->message;
    EXPECT_TRUE(r.path.verbs.empty()) << c.d;
  }
}

TEST(PathData, BoundsFollowCurveExtremaNotControlPoints) {
  // The control points reach y = 10; the curve itself only 7.5.
  auto box = pathBounds(parsePathData("M0 0C0 10 10 10 10 0").path);
  ASSERT_TRUE(box);
  EXPECT_DOUBLE_EQ(box->y1, 7.5);
  EXPECT_DOUBLE_EQ(box->x0, 0);
  EXPECT_DOUBLE_EQ(box->x1, 10);
  auto quad = pathBounds(parsePathData("M0 0Q5 10 10 0").path);
  EXPECT_DOUBLE_EQ(quad->y1, 5);
  EXPECT_FALSE(pathBounds(display::Path{}));

  // A curve right after a close starts from the closed subpath's start, (0, 0), not from (10, 0):
  // its leftmost point is then at x -10 (from (10, 0) it would be -8).
  using enum PathVerb;
  const display::Path afterClose{{Move, Line, Close, Quad}, {{0, 0}, {10, 0}, {-20, 5}, {0, 10}}};
  auto closed = pathBounds(afterClose);
  ASSERT_TRUE(closed);
  EXPECT_DOUBLE_EQ(closed->x0, -10);
  EXPECT_DOUBLE_EQ(closed->y1, 10);
}

}  // namespace
}  // namespace dressup::pack

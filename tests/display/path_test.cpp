/*
 * Checks how a path's verbs and points are read as drawn segments, and how many straight pieces a
 * curve is split into. The first test turns each path into text through one helper and compares it
 * with a table, so a case is just verbs, points and the expected string. The second calls the
 * segment-count functions directly with bends from none to extreme.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/display/path.h"

namespace dressup::display {
namespace {

// The segments as text: a verb letter, then from>to for what draws a line or curve.
std::string segments(const Path& path) {
  std::ostringstream out;
  forEachSegment(path, [&out](const PathSegment& s) {
    // The verb's numeric value picks the letter, so this string must keep the order of PathVerb.
    // Control points are not printed, so a wrong one would go unnoticed here.
    out << "MLQCZ"[static_cast<int>(s.verb)];
    if (s.verb != PathVerb::Move) out << s.from.x << ',' << s.from.y << '>';
    out << s.to.x << ',' << s.to.y << ' ';
  });
  return out.str();
}

TEST(PathSegments, SpellOutThePenAsTheDrawingReadsIt) {
  using enum PathVerb;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Path path;
    const char* expected;
  };
  // Points are consumed in verb order. In the short path the cubic needs three points but two
  // remain, so reading stops there, even though the last line would have had enough.
  const Case cases[] = {
      {"a line with no current point only moves",
       {{Line, Line}, {{1, 1}, {2, 1}}},
       "M1,1 L1,1>2,1 "},
      {"a curve with no current point starts at its first control",
       {{Quad, Cubic}, {{1, 0}, {2, 2}, {3, 0}, {4, 4}, {5, 5}}},
       "M1,0 Q1,0>2,2 C2,2>5,5 "},
      {"close with no current point does nothing", {{Close, Move}, {{1, 1}}}, "M1,1 "},
      {"after close the pen is back at the subpath's start",
       {{Move, Line, Close, Line, Close}, {{0, 0}, {4, 0}, {0, 4}}},
       "M0,0 L0,0>4,0 Z4,0>0,0 L0,0>0,4 Z0,4>0,0 "},
      {"a verb short of points ends the path",
       {{Move, Line, Cubic, Line}, {{0, 0}, {5, 0}, {5, 5}, {6, 6}}},
       "M0,0 L0,0>5,0 "},
      {"a verb with a point that is not finite is passed over",
       {{Move, Line, Move, Line}, {{0, 0}, {nan, 1}, {2, 2}, {3, 3}}},
       "M0,0 M2,2 L2,2>3,3 "},
      {"a value that is no verb draws nothing",
       {{static_cast<PathVerb>(9), Move, Line}, {{0, 0}, {1, 1}}},
       "M0,0 L0,0>1,1 "},
      {"a move that is not finite leaves no current point",
       {{Move, Line, Line}, {{nan, 0}, {1, 1}, {2, 2}}},
       "M1,1 L1,1>2,2 "},
  };
  for (const Case& c : cases) EXPECT_EQ(segments(c.path), c.expected) << c.what;
}

TEST(PathSegments, CurveBoundGrowsWithTheBendAndStaysInRange) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(quadSegments({0, 0}, {5, 0}, {10, 0}), 1);  // straight: no second difference
  // 0.25 * 100 / 0.25 = 100 under the square root.
  EXPECT_EQ(quadSegments({0, 0}, {50, 50}, {100, 0}), 10);
  // A tolerance of 1.0 gives 0.25 * 100 / 1 = 25, whose root is 5.
  EXPECT_EQ(quadSegments({0, 0}, {50, 50}, {100, 0}, 1.0), 5);
  EXPECT_EQ(cubicSegments({0, 0}, {0, 1e9}, {1e9, 0}, {1, 1}), kMaxCurveSegments);
  // An infinite control point gives one piece, not the cap.
  EXPECT_EQ(cubicSegments({0, 0}, {inf, 0}, {0, 0}, {1, 1}), 1);
  // Finite points whose second difference squares past the double range still bend hard.
  EXPECT_EQ(quadSegments({0, 0}, {1e200, 0}, {0, 0}), kMaxCurveSegments);
}

}  // namespace
}  // namespace dressup::display

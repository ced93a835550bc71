/*
 * Checks geometry at two levels: single shapes, asked for their contours, box and hits, and views
 * on a stage, whose boxes pass through the matrices of their parents. The shape tests that edit a
 * path, fill or stroke call flatten() again before reading the results, because those are worked
 * out there. The Bounds tests share a small library and build their own tree on a fresh stage, and
 * the last test follows colour transforms down such a tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "engine/display/look.h"
#include "engine/display/stage.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

using namespace fixture;

// ASSERT_TRUE leaves only this helper, before the empty optional is read; the calling test goes
// on.
void expectNear(const std::optional<Rect>& got, const Rect& want, double tolerance = 1e-9) {
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->x0, want.x0, tolerance);
  EXPECT_NEAR(got->y0, want.y0, tolerance);
  EXPECT_NEAR(got->x1, want.x1, tolerance);
  EXPECT_NEAR(got->y1, want.y1, tolerance);
}

TEST(Shapes, FillRulesDecideTheHoleOfARing) {
  Shape nz = ring({0, 0}, 40, 20, FillRule::NonZero);
  Shape eo = ring({0, 0}, 40, 20, FillRule::EvenOdd);
  // The centre lies inside both circles. Their windings don't cancel, so NonZero fills it, while
  // EvenOdd counts two crossings and leaves the hole.
  EXPECT_TRUE(nz.contains({0, 0}));
  EXPECT_FALSE(eo.contains({0, 0}));
  EXPECT_TRUE(eo.contains({30, 0}));
  EXPECT_TRUE(eo.contains({0, -30}));
  EXPECT_FALSE(eo.contains({39, 39}));  // outside the circle, inside its box
  // Flattened curves stay within the tolerance, and the box keeps the curve inside it.
  expectNear(nz.bounds, {-40, -40, 40, 40}, 0.3);
  EXPECT_LE(nz.bounds->x0, -40);
}

TEST(Shapes, StrokesCoverHalfTheirWidthAndWidenTheBox) {
  Shape corner;
  corner.path.verbs = {PathVerb::Move, PathVerb::Line, PathVerb::Line};
  corner.path.points = {{0, 0}, {100, 0}, {50, 86.6025403784}};  // a 60 degree corner at (100,0)
  // The join is left at its default, a miter. At 60 degrees its ratio is 1 / sin(30) = 2, so the
  // tip lies 5 * 2 = 10 from the corner, 30 degrees off the x axis: x = 108.66.
  Stroke stroke;
  stroke.paint = solid({0, 0, 0, 255});
  stroke.width = 10;
  corner.stroke = stroke;
  corner.flatten();
  EXPECT_TRUE(corner.contains({50, 4.9}));
  EXPECT_FALSE(corner.contains({50, 5.1}));
  EXPECT_FALSE(corner.contains({50, 40}));  // open path, no fill: the inside is not covered
  // The miter tip reaches twice the half width out from the corner.
  EXPECT_NEAR(corner.bounds->x1, 100 + 10 * std::cos(M_PI / 6), 1e-6);

  corner.stroke->join = LineJoin::Round;
  corner.flatten();
  EXPECT_NEAR(corner.bounds->x1, 105, 1e-9);
  corner.stroke->miterLimit = 1.5;  // below the corner's ratio of 2: bevelled
  corner.stroke->join = LineJoin::Miter;
  corner.flatten();
  // The bevel itself ends at 100 + 5 * cos(30) = 104.33; the box keeps the full half width around
  // the corner, so 105 is expected.
  EXPECT_NEAR(corner.bounds->x1, 105, 1e-9);
}

TEST(Shapes, PathsAreReadLikeCairoReadsThem) {
  Shape s;
  // No move first: the first line moves. After Close the next line starts at the closed start.
  s.path.verbs = {PathVerb::Line,  PathVerb::Line, PathVerb::Line,
                  PathVerb::Close, PathVerb::Line, PathVerb::Line};
  // Close takes no point, so the five lines use up the five points: three for the first triangle,
  // two for the second, which starts at (0, 0) and is filled though never closed.
  s.path.points = {{0, 0}, {10, 0}, {10, 10}, {-10, 0}, {-10, -10}};
  s.fill = solid({0, 0, 0, 255});
  s.flatten();
  ASSERT_EQ(s.contours.size(), 2u);
  EXPECT_EQ(s.contours[0].front(), (Point{0, 0}));
  EXPECT_EQ(s.contours[0].back(), (Point{0, 0}));  // closed: the first point repeated
  EXPECT_EQ(s.contours[1].front(), (Point{0, 0}));
  EXPECT_TRUE(s.contains({8, 2}));
  EXPECT_TRUE(s.contains({-8, -2}));
  expectNear(s.bounds, {-10, -10, 10, 10});
}

TEST(Shapes, BadPathsGiveWhatCanBeReadAndNeverCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Shape shortOfPoints;
  // Cubic needs three points and one is left, so reading stops there. The last Line must not pick
  // up the leftover (5, 5), which leaves the contour with two points.
  shortOfPoints.path.verbs = {PathVerb::Move, PathVerb::Line, PathVerb::Cubic, PathVerb::Line};
  shortOfPoints.path.points = {{0, 0}, {5, 0}, {5, 5}};
  shortOfPoints.fill = solid({});
  shortOfPoints.flatten(-1);
  ASSERT_EQ(shortOfPoints.contours.size(), 1u);
  EXPECT_EQ(shortOfPoints.contours[0].size(), 2u);

  Shape notFinite = rect(0, 0, 10, 10);
  // Without one corner the other three still span the whole box.
  notFinite.path.points[2] = {nan, 10};
  notFinite.flatten();
  expectNear(notFinite.bounds, {0, 0, 10, 10});
  EXPECT_FALSE(notFinite.contains({nan, 5}));

  Shape nothing = rect(0, 0, 10, 10);
  // With nothing painted there is no box at all, which differs from a box of size zero at the
  // origin.
  nothing.fill = {};
  nothing.flatten();
  EXPECT_FALSE(nothing.bounds);
  EXPECT_FALSE(nothing.contains({5, 5}));

  Look empty;
  empty.computeBounds();
  EXPECT_FALSE(empty.bounds);
  EXPECT_FALSE(empty.contains({0, 0}));
}

class Bounds : public ::testing::Test {
 protected:
  void SetUp() override {
    box = b.box("", 10, 20);
    wire = b.view("", {state(look({line({0, 0}, {100, 0}, 4)}))});
    blank = b.view("", {state({})});
    lib = b.done();
  }
  LibraryBuilder b;
  SymbolIndex box = 0, wire = 0, blank = 0;
  LibraryPtr lib;
  Stage stage;
};

TEST_F(Bounds, FollowScaleAndNesting) {
  ViewRef parent = stage.createContainer(stage.root(), "parent");
  parent.setPosition(100, 50);
  parent.setScaleX(2);
  parent.setScaleY(2);
  ViewRef child = stage.instantiate(lib, box, parent, "child");
  child.setPosition(5, 5);
  // x runs from 100 + 2 * 5 = 110 to 110 + 2 * 10 = 130, and y from 50 + 2 * 5 = 60 to 60 + 2 * 20
  // = 100.
  expectNear(child.bounds(), {110, 60, 130, 100});
  expectNear(parent.bounds(), {110, 60, 130, 100});
  expectNear(child.bounds(parent), {5, 5, 15, 25});
  expectNear(child.bounds(child), {0, 0, 10, 20});

  // A rotation gives the box of the turned corners; setting the scale keeps the rotation.
  child.setMatrix({0, 1, -1, 0, 0, 0});
  // (x, y) becomes (-y, x), so 10 by 20 turns into -20..0 by 0..10. The matrix also replaces the
  // position (5, 5).
  expectNear(child.bounds(parent), {-20, 0, 0, 10});
  child.setScaleX(3);
  // After the quarter turn the x axis lies wholly in yx, so the scale shows up there and stretches
  // the box along the parent's y.
  EXPECT_NEAR(child.matrix().yx, 3, 1e-12);
  EXPECT_NEAR(child.scaleX(), 3, 1e-12);
  expectNear(child.bounds(parent), {-20, 0, 0, 30});

  ViewRef line = stage.instantiate(lib, wire, stage.root());
  expectNear(line.bounds(), {-2, -2, 102, 2});  // half the stroke width around the line
}

TEST_F(Bounds, HiddenDescendantsAndEmptyLooksAddNothing) {
  ViewRef holder = stage.createContainer(stage.root());
  EXPECT_FALSE(holder.bounds());
  ViewRef empty = stage.instantiate(lib, blank, holder);
  EXPECT_FALSE(holder.bounds());
  EXPECT_FALSE(empty.bounds());

  ViewRef shown = stage.instantiate(lib, box, holder);
  ViewRef hidden = stage.instantiate(lib, box, holder);
  hidden.setPosition(100, 100);
  hidden.setVisible(false);
  expectNear(holder.bounds(), {0, 0, 10, 20});
  expectNear(hidden.bounds(), {100, 100, 110, 120});  // asked directly: its box as if shown
  holder.setVisible(false);
  expectNear(holder.bounds(), {0, 0, 10, 20});
  // Overlap goes by the boxes alone, so the hidden holder still counts.
  EXPECT_TRUE(shown.overlaps(holder));
  EXPECT_FALSE(empty.overlaps(shown));
}

TEST_F(Bounds, OverlapIsStrict) {
  ViewRef a = stage.instantiate(lib, box, stage.root());  // 0..10 x 0..20
  ViewRef other = stage.instantiate(lib, box, stage.root());
  struct Case {
    const char* name;
    Point at;
    bool overlaps;
  };
  const Case cases[] = {
      {"touching on the right edge", {10, 0}, false},
      {"touching below", {0, 20}, false},
      {"touching at a corner", {10, 20}, false},
      {"half a unit in", {9.5, 19.5}, true},
      {"the same place", {0, 0}, true},
      {"apart", {50, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    other.setPosition(c.at.x, c.at.y);
    EXPECT_EQ(a.overlaps(other), c.overlaps);
    EXPECT_EQ(other.overlaps(a), c.overlaps);
  }
}

// The renderer and the loop redraw only when the revision moves.
TEST_F(Bounds, RevisionMovesWithWhatShowsAndOnlyThen) {
  // done() hands out the builder's own library, so a symbol added afterwards can be reached
  // through lib.
  SymbolIndex two = b.view("", {state({}), state({})});
  ViewRef v = stage.instantiate(lib, two, stage.root());
  stage.instantiate(lib, box, stage.root());  // a sibling to restack against
  ColorTransform tint;
  tint.ro = 50;
  struct Case {
    const char* name;
    std::function<void()> change;
    bool shows;
  };
  // The order matters: each "same" case repeats the one before, and "child removed" takes out the
  // container that "child added" put in. v stays hidden from "visibility" on, yet colour, state
  // and stacking must still move the revision.
  const Case cases[] = {
      {"position", [&] { v.setPosition(3, 4); }, true},
      {"same position", [&] { v.setPosition(3, 4); }, false},
      {"scale", [&] { v.setScaleY(2); }, true},
      {"matrix", [&] { v.setMatrix(Matrix::translate(1, 1)); }, true},
      {"visibility", [&] { v.setVisible(false); }, true},
      {"same visibility", [&] { v.setVisible(false); }, false},
      {"colour", [&] { v.setColorTransform(tint); }, true},
      {"state", [&] { EXPECT_TRUE(v.showState(2)); }, true},
      {"same state again", [&] { EXPECT_TRUE(v.showState(2)); }, false},
      {"stacking", [&] { EXPECT_TRUE(v.setIndex(1)); }, true},
      {"same stacking", [&] { EXPECT_TRUE(v.setIndex(1)); }, false},
      {"child added", [&] { stage.createContainer(v); }, true},
      {"child removed", [&] { stage.remove(v.childAt(0)); }, true},
      {"pointer flags",
       [&] {
         v.setPointerTarget(false);
         v.setChildrenPointerTargets(false);
         v.setHandCursor(true);
       },
       false},
      {"a hold", [&] { v.hold(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t before = stage.revision();
    c.change();
    EXPECT_EQ(stage.revision() != before, c.shows);
  }
}

TEST(ColourTransforms, ConcatenateDownTheTree) {
  Stage stage;
  ViewRef outer = stage.createContainer(stage.root());
  ViewRef inner = stage.createContainer(outer);
  ColorTransform half;
  half.rm = 0.5;
  half.ro = 10;
  ColorTransform tint;
  tint.ro = 100;
  tint.go = -20;
  outer.setColorTransform(half);
  inner.setColorTransform(tint);
  ColorTransform g = inner.globalColorTransform();
  EXPECT_DOUBLE_EQ(g.rm, 0.5);
  EXPECT_DOUBLE_EQ(g.ro, 100 * 0.5 + 10);  // the inner applies first, then the outer
  EXPECT_DOUBLE_EQ(g.go, -20);
  // Red is 100 * 0.5 + 60 = 110 and green 100 - 20 = 80. Combined the other way round, ro would be
  // 110 and red 160.
  EXPECT_EQ(g.apply({100, 100, 100, 255}), (Rgba{110, 80, 100, 255}));
}

}  // namespace
}  // namespace dressup::display

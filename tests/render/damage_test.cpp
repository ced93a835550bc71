// A frame that redraws only the damaged region must leave exactly the pixels a full redraw of the
// same tree gives, whatever changed since the previous frame.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numbers>
#include <optional>
#include <random>
#include <string>

#include "engine/render/renderer.h"
#include "tests/render/allocation_count.h"
#include "tests/render/fixtures.h"

namespace dressup::render {
namespace {

using namespace testing;

// Plays a random series of changes on one stage and draws it after each step with two renderers,
// one that carries on from its last frame and one told to forget it. Changer alters a tree built
// from changingLibrary, and samePixels then compares the two images, so a mismatch shows at the
// step where it first appears. Both draws must follow the same changes, with none in between. The
// tests after that use single scenes to pin what drawFrame reports when nothing changed, when a
// tile moved slightly, and when the target or the stage was replaced.
constexpr int kWidth = 96, kHeight = 80;

// Tiles with three looks (square, disc, nothing), a stroked triangle, and a group whose states
// keep one child, swap another and drop both.
LibraryPtr changingLibrary() {
  Look square = look({shape(rectPath(0, 0, 14, 14), solid({220, 60, 60, 255}))});
  // Reaches outside its own origin: radius 8 plus half the stroke is 9, so it spans -2 to 16 on
  // both axes. Damage boxes taken from the fill alone would miss the rim.
  Look disc = look({shape(circlePath({7, 7}, 8), solid({40, 90, 230, 200}),
                          stroke({20, 20, 60, 255}, 2, LineJoin::Round))});
  Look triangle =
      look({shape(polyline({{0, 18}, {10, 0}, {20, 18}}),
                  linear({0, 0}, {20, 0}, {{0, {255, 220, 0, 255}}, {1, {0, 180, 90, 255}}}),
                  stroke({90, 40, 0, 255}, 3, LineJoin::Miter))});
  Look plate = look({shape(rectPath(-4, -4, 40, 30), solid({240, 230, 200, 180}))});
  // Large and opaque with soft edges: copied where opaque, blended at the rim.
  Look backdrop = look({shape(rectPath(0, 0, 80, 66), solid({200, 225, 250, 255}),
                              stroke({120, 140, 200, 128}, 3))});
  // Placements refer to symbols by position in this list: 0 tile, 1 triangle, 2 group, 3 backdrop.
  // The scene must stay last, as makeLibrary takes the last symbol for the root, and Changer adds
  // views from the first three, so reordering changes both.
  return makeLibrary({
      viewSymbol("tile", {state(square), state(disc), state({})}),
      viewSymbol("triangle", {state(triangle)}),
      viewSymbol("group", {state(plate, {place("keep", 0, Matrix::translate(2, 2)),
                                         place("swap", 1, Matrix::translate(10, 4))}),
                           state(plate, {place("keep", 0, Matrix::translate(2, 2)),
                                         place("other", 0, Matrix::translate(8, 8))}),
                           state({})}),
      // Crowded, so that most changes of stacking show.
      viewSymbol("backdrop", {state(backdrop)}),
      viewSymbol("scene", {state({}, {place("back", 3, Matrix::translate(4.5, 3.25)),
                                      place("g1", 2, Matrix::translate(6, 6)),
                                      place("g2", 2, Matrix::translate(30, 24)),
                                      place("t1", 0, Matrix::translate(20, 20)),
                                      place("t2", 1, Matrix::translate(40, 10)),
                                      place("t3", 0, Matrix{1.5, 0, 0, 1.5, 10.25, 40.5})})}),
  });
}

// Parents come before their children, so the scene itself is always entry 0 and the list is never
// empty.
void collect(ViewRef v, std::vector<ViewRef>& out) {
  out.push_back(v);
  for (size_t i = 0; i < v.childCount(); ++i) collect(v.childAt(i), out);
}

// Compares row by row, since strides may differ and padding bytes are not pixels. Both images must
// have the same size: only a's width and height are used.
bool samePixels(const Image& a, const Image& b) {
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.pixels() + y * a.stride(), b.pixels() + y * b.stride(), a.width() * 4))
      return false;
  return true;
}

struct Changer {
  Stage& stage;
  LibraryPtr lib;
  std::mt19937 rng;

  double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng); }
  // Gives 0 to n - 1; n must be at least 1, as the distribution's bounds are inclusive.
  int pick(int n) { return std::uniform_int_distribution<>(0, n - 1)(rng); }

  // One random change; returns its name for the failure message, or "" for none at all.
  std::string change(ViewRef scene) {
    std::vector<ViewRef> views;
    collect(scene, views);
    ViewRef v = views[pick(static_cast<int>(views.size()))];
    switch (pick(11)) {
      case 0:
        v.setPosition(uniform(-20, kWidth), uniform(-20, kHeight));
        return "position";
      case 1:
        v.setPosition(v.x() + pick(7) - 3, v.y() + pick(7) - 3);
        return "drag";
      case 2:
        v.setScaleX(uniform(0.3, 2.5)), v.setScaleY(uniform(0.3, 2.5));
        return "scale";
      case 3:
        if (v.stateCount() > 1) (void)v.showState(1 + pick(v.stateCount()));
        return "state";
      case 4:
        v.setVisible(!v.visible());
        return "visibility";
      case 5: {
        ColorTransform c{uniform(0, 2),      uniform(0, 2),      uniform(0, 2),
                         uniform(0.2, 1.2),  uniform(-100, 255), uniform(-100, 255),
                         uniform(-100, 255), uniform(-60, 60)};
        v.setColorTransform(pick(4) == 0 ? ColorTransform{} : c);
        return "colour";
      }
      case 6:
        if (v.parent()) (void)v.setIndex(pick(static_cast<int>(v.parent().childCount())));
        return "stacking";
      case 7:
        if (views.size() < 40) stage.instantiate(lib, static_cast<SymbolIndex>(pick(3)), v);
        return "add";
      case 8:
        if (v != scene) stage.remove(v);
        return "remove";
      case 9: {
        double a = uniform(0, 2 * std::numbers::pi), s = uniform(0.5, 1.8);
        v.setMatrix({s * std::cos(a), s * std::sin(a), -s * std::sin(a) + uniform(-0.3, 0.3),
                     s * std::cos(a), v.x(), v.y()});
        return "rotate";
      }
      default:
        return "";
    }
  }
};

struct Budget {
  const char* name;
  size_t bytes;
  int scale = 1;       // of the screen and the tree on it
  bool packs = false;  // the renderer idles after each frame, packing what it painted
};

void PrintTo(const Budget& budget, std::ostream* os) {
  *os << budget.name;
}

class DamageTest : public ::testing::TestWithParam<Budget> {};

TEST_P(DamageTest, DamagedFramesEqualFullRedraws) {
  for (unsigned seed : {1u, 2u, 3u}) {
    Stage stage;
    LibraryPtr lib = changingLibrary();
    const int scale = GetParam().scale;
    // The root stays at the origin: the scene is scaled by an empty view it sits in.
    ViewRef zoom = stage.instantiate(lib, 0, stage.root(), "zoom");
    EXPECT_TRUE(zoom.showState(3));
    zoom.setMatrix(Matrix::scale(scale, scale));
    ViewRef scene = stage.instantiate(lib, lib->root, zoom, "scene");
    Renderer incremental({GetParam().bytes});
    Renderer full({GetParam().bytes});
    Image screen(kWidth * scale, kHeight * scale), expected(kWidth * scale, kHeight * scale);
    ASSERT_TRUE(incremental.drawFrame(stage, screen).drew);
    if (GetParam().packs) {
      const size_t before = incremental.cacheBytes();
      incremental.warm({}, 1000);
      ASSERT_LT(incremental.cacheBytes(), before / 2) << "the backdrop is packed";
    }
    Changer changer{stage, lib, std::mt19937(seed)};
    for (int step = 0; step < 400; ++step) {
      std::string what = changer.change(scene);
      // Several changes between frames, now and then, as a burst of events would make.
      if (step % 7 == 0) what += "+" + changer.change(scene);
      incremental.drawFrame(stage, screen);
      if (GetParam().packs) incremental.warm({}, 1000);
      full.invalidateAll();
      full.drawFrame(stage, expected);
      if (!samePixels(screen, expected)) {
        const auto drawn = failurePicture("damage_incremental.png");
        const auto wanted = failurePicture("damage_full.png");
        (void)screen.savePng(drawn);
        (void)expected.savePng(wanted);
        FAIL() << "seed " << seed << " step " << step << " after " << what << ": pictures saved as "
               << drawn << " and " << wanted;
      }
      ASSERT_LE(incremental.cacheBytes(), GetParam().bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Budgets, DamageTest,
                         ::testing::Values(Budget{"ample", 64u << 20},
                                           // Too small to keep the plates: drawn in place.
                                           Budget{"tight", 6000},
                                           // Large frames are written in bands on several
                                           // threads, small damage on one.
                                           Budget{"large", 64u << 20, 8},
                                           // Packed looks draw what they drew whole.
                                           Budget{"packed", 64u << 20, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamageTest, IdleStageDrawsNoFrame) {
  Stage stage;
  LibraryPtr lib = changingLibrary();
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image screen(kWidth, kHeight);
  FrameStats first = renderer.drawFrame(stage, screen);
  EXPECT_TRUE(first.drew);
  EXPECT_EQ(first.damage, (std::vector<IntRect>{{0, 0, kWidth, kHeight}}));
  EXPECT_GT(first.looksRasterised, 0u);
  for (int i = 0; i < 3; ++i) {
    FrameStats idle = renderer.drawFrame(stage, screen);
    EXPECT_FALSE(idle.drew);
    EXPECT_TRUE(idle.damage.empty());
  }
}

TEST(DamageTest, SmallMoveRedrawsLittleAndReusesItsRaster) {
  Stage stage;
  LibraryPtr lib = changingLibrary();
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image screen(kWidth, kHeight);
  renderer.drawFrame(stage, screen);
  ViewRef tile = scene.child("t1");
  tile.setPosition(tile.x() + 3, tile.y() + 1);
  FrameStats moved = renderer.drawFrame(stage, screen);
  ASSERT_TRUE(moved.drew);
  EXPECT_EQ(moved.looksRasterised, 0u);  // whole-pixel move: the cached raster is reused
  long area = 0;
  for (const IntRect& r : moved.damage) area += static_cast<long>(r.width) * r.height;
  // The tile is 14 x 14 and moves by (3, 1). One box round both places is 17 x 15 = 255; two
  // separate ones make 392. The upper bound, 576, leaves each box a small margin for soft edges.
  EXPECT_GT(area, 14 * 14);
  EXPECT_LE(area, 2 * 18 * 16);  // its old and new boxes, nothing more
}

// A frame after a drag step places the dragged view's looks alone, and once the drag is under
// way it allocates nothing of its own; a new look, a half-pixel move or a change of the tree's
// shape walks it all again.
TEST(DamageTest, ADragStepPlacesOnlyWhatMovedAndAllocatesNothing) {
  Stage stage;
  LibraryPtr lib = changingLibrary();
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer({.painters = 1});
  Image screen(kWidth, kHeight), expected(kWidth, kHeight);
  FrameStats stats;
  renderer.drawFrame(stage, screen, stats);
  const size_t all = stats.looksPlaced;
  ASSERT_GT(all, 3u);
  ViewRef tile = scene.child("t1");
  for (int step = 0; step < 3; ++step) {  // the drag's first steps size what it reuses
    tile.setPosition(tile.x() + 1, tile.y());
    renderer.drawFrame(stage, screen, stats);
  }
  const long allocations = allocationsDuring([&] {
    tile.setPosition(tile.x() + 1, tile.y() + 1);
    renderer.drawFrame(stage, screen, stats);
  });
  EXPECT_TRUE(stats.drew);
  EXPECT_EQ(stats.looksPlaced, 1u);
  EXPECT_EQ(allocations, 0);

  ViewRef group = scene.child("g1");
  group.setPosition(group.x() + 2, group.y());  // a view with children places its subtree
  renderer.drawFrame(stage, screen, stats);
  EXPECT_EQ(stats.looksPlaced, 3u);
  struct Case {
    const char* name;
    std::function<void()> change;
    size_t placed;
  };
  const Case cases[] = {
      {"another look", [&] { EXPECT_TRUE(tile.showState(2)); }, all},
      {"half a pixel", [&] { tile.setPosition(tile.x() + 0.5, tile.y()); }, all},
      {"hidden", [&] { scene.child("t3").setVisible(false); }, all - 1},
  };
  for (const Case& c : cases) {
    c.change();
    renderer.drawFrame(stage, screen, stats);
    EXPECT_EQ(stats.looksPlaced, c.placed) << c.name;
  }

  Renderer full;
  full.drawFrame(stage, expected);
  EXPECT_TRUE(samePixels(screen, expected));
}

TEST(DamageTest, NewTargetOrSizeRedrawsEverything) {
  Stage stage;
  LibraryPtr lib = changingLibrary();
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image screen(kWidth, kHeight);
  renderer.drawFrame(stage, screen);
  Image bigger(kWidth * 2, kHeight);
  FrameStats resized = renderer.drawFrame(stage, bigger);
  EXPECT_EQ(resized.damage, (std::vector<IntRect>{{0, 0, kWidth * 2, kHeight}}));
  // Another image of the same size starts empty, so it too gets the whole screen.
  Image other(kWidth * 2, kHeight);
  // The stage is unchanged and the size is equal, so only the target's identity can tell the
  // renderer to draw; otherwise this image would stay blank.
  EXPECT_TRUE(renderer.drawFrame(stage, other).drew);
  EXPECT_TRUE(samePixels(bigger, other));
}

TEST(DamageTest, StageMadeWhereAFreedOneWasRedrawsEverything) {
  // The optional's storage is fixed, so emplace destroys the old stage and builds the new one at
  // the same address.
  std::optional<Stage> stage(std::in_place);
  LibraryPtr lib = changingLibrary();
  stage->instantiate(lib, lib->root, stage->root(), "scene");
  Renderer renderer;
  Image screen(kWidth, kHeight);
  renderer.drawFrame(*stage, screen);
  const Stage* before = &*stage;
  stage.emplace();  // the same address and revision, and nothing on it
  ASSERT_EQ(&*stage, before);
  FrameStats fresh = renderer.drawFrame(*stage, screen);
  EXPECT_EQ(fresh.damage, (std::vector<IntRect>{{0, 0, kWidth, kHeight}}));
}

// Nothing is drawn behind the opaque middle of a look in front: every pixel of the screen is
// written once, and only the see-through look on top twice. Pixels on each side of the opaque
// look's edges, and the look on top of it, keep their colours, after a move too.
TEST(DamageTest, NothingIsDrawnBehindAnOpaqueMiddle) {
  constexpr int kW = 200, kH = 120;
  LibraryPtr lib = makeLibrary({
      viewSymbol("back",
                 {state(look({shape(rectPath(0, 0, 180, 100), solid({20, 160, 60, 255}))}))}),
      viewSymbol("front",
                 {state(look({shape(rectPath(0, 0, 100, 80), solid({30, 60, 200, 255}))}))}),
      viewSymbol("top", {state(look({shape(rectPath(0, 0, 20, 20), solid({255, 0, 0, 128}))}))}),
      viewSymbol("scene", {state({}, {place("a", 0, Matrix::translate(10, 10)),
                                      place("b", 1, Matrix::translate(50, 20)),
                                      place("c", 2, Matrix::translate(90, 50))})}),
  });
  Stage stage;
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image screen(kW, kH);
  const FrameStats first = renderer.drawFrame(stage, screen);
  EXPECT_EQ(first.pixelsComposed, static_cast<size_t>(kW * kH + 20 * 20));
  const Rgba white{255, 255, 255, 255}, green{20, 160, 60, 255}, blue{30, 60, 200, 255};
  const struct {
    int x, y;
    Rgba colour;
  } points[] = {{9, 60, white},  {10, 60, green},  {49, 60, green},  {50, 60, blue},
                {149, 60, blue}, {150, 60, green}, {100, 19, green}, {100, 20, blue}};
  for (const auto& p : points) EXPECT_EQ(screen.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  const Rgba onTop = screen.pixel(100, 60);
  EXPECT_GT(onTop.r, blue.r);
  EXPECT_LT(onTop.b, blue.b);

  // The opaque look moves off what it hid; the top one stays over it.
  ViewRef front = scene.child("b");
  front.setPosition(60, 30);
  renderer.drawFrame(stage, screen);
  Renderer full;
  Image expected(kW, kH);
  full.drawFrame(stage, expected);
  EXPECT_TRUE(samePixels(screen, expected));
  EXPECT_EQ(screen.pixel(55, 25), green);
  EXPECT_EQ(screen.pixel(100, 60), onTop);
}

}  // namespace
}  // namespace dressup::render

// The look cache: rasters are reused across frames and whole-pixel moves, and the byte budget
// holds, dropping the least recently used look first.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/render/cairo_handles.h"
#include "engine/render/look_painter.h"
#include "engine/render/renderer.h"
#include "tests/render/fixtures.h"

namespace dressup::render {
namespace {

using namespace testing;

// Four tiles of `side` x `side` px in a row, each its own look.
// Flat tiles, or with `varied` ones whose every pixel of a row differs, so that they take their
// whole size in the cache.
LibraryPtr fourTiles(int side = 20, bool varied = false) {
  std::vector<Symbol> symbols;
  std::vector<display::Placement> tiles;
  for (uint8_t i = 0; i < 4; ++i) {
    const Rgba colour{static_cast<uint8_t>(60 * i), 90, 200, 255};
    Look l = look(
        {shape(rectPath(0, 0, side, side), varied ? linear({0, 0}, {static_cast<double>(side), 0},
                                                           {{0, colour}, {1, {255, 255, 255, 255}}})
                                                  : solid(colour))});
    symbols.push_back(viewSymbol("tile" + std::to_string(i), {state(l)}));
    tiles.push_back(place(std::string(1, static_cast<char>('a' + i)), i,
                          Matrix::translate(2 + (side + 4) * i, 2)));
  }
  symbols.push_back(viewSymbol("scene", {state({}, tiles)}));
  return makeLibrary(std::move(symbols));
}

TEST(CacheTest, ReusesRastersAcrossFramesAndWholePixelMoves) {
  Stage stage;
  LibraryPtr lib = fourTiles();
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image screen(100, 30);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 4u);
  renderer.invalidateAll();
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);

  ViewRef a = scene.child("a");
  a.setPosition(a.x() + 5, a.y() + 1);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);
  a.setPosition(a.x() + 0.5, a.y());  // a new subpixel phase is a new raster
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);
  ColorTransform tint;
  tint.ro = 50;
  a.setColorTransform(tint);  // and so is a new colour
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);
}

// Looks of one serial draw the same, wherever they are kept: one raster serves them all.
TEST(CacheTest, LooksOfOneSerialShareARaster) {
  auto lib = std::make_shared<Library>(*fourTiles());
  Look& second = lib->symbols[1].states[0].look;
  second = lib->symbols[0].states[0].look;
  second.serial.share(lib->symbols[0].states[0].look.serial);
  Stage stage;
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image screen(100, 30);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 3u);
  const Rgba first = screen.pixel(12, 12);
  EXPECT_EQ(screen.pixel(12 + 24, 12), first);
}

TEST(CacheTest, KeepsToItsBudgetDroppingTheLeastRecentlyUsed) {
  Stage stage;
  LibraryPtr lib = fourTiles();
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  scene.child("d").setVisible(false);
  Renderer probe;
  Image screen(100, 30);
  probe.drawFrame(stage, screen);
  const size_t perLook = probe.cacheBytes() / 3;

  Renderer renderer({3 * perLook + perLook / 2});
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 3u);  // a, b, c
  scene.child("a").setVisible(false);
  scene.child("d").setVisible(true);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);  // d; a goes
  EXPECT_LE(renderer.cacheBytes(), renderer.options().cacheBudgetBytes);
  scene.child("b").setVisible(false);
  scene.child("a").setVisible(true);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);  // a again; b goes
  scene.child("b").setVisible(true);
  scene.child("c").setVisible(false);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);
  EXPECT_LE(renderer.cacheBytes(), renderer.options().cacheBudgetBytes);
}

TEST(CacheTest, LookLargerThanTheBudgetIsStillDrawn) {
  Stage stage;
  LibraryPtr lib = fourTiles();
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  scene.setScaleX(4);
  scene.setScaleY(1.4);
  Renderer renderer({1000});
  Image screen(100, 30);
  ASSERT_TRUE(renderer.drawFrame(stage, screen).drew);
  EXPECT_EQ(screen.pixel(40, 15), (Rgba{0, 90, 200, 255}));
  EXPECT_LE(renderer.cacheBytes(), 1000u);
}

TEST(CacheTest, BudgetFollowsTheTargetWithinItsFloorAndCeiling) {
  Stage stage;
  LibraryPtr lib = fourTiles();
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer follows;
  Image small(100, 30), large(4000, 3000);
  follows.drawFrame(stage, small);
  EXPECT_EQ(follows.cacheBudget(), kMinCacheBytes);
  follows.drawFrame(stage, large);
  EXPECT_EQ(follows.cacheBudget(), 4u * 4 * 4000 * 3000);  // four frames
  Renderer capped({.cacheCeilingBytes = 100u << 20});
  capped.drawFrame(stage, large);
  EXPECT_EQ(capped.cacheBudget(), 100u << 20);
  // A platform's own floor, still under its ceiling.
  Renderer floored({.cacheFloorBytes = 128u << 20, .cacheCeilingBytes = 512u << 20});
  floored.drawFrame(stage, small);
  EXPECT_EQ(floored.cacheBudget(), 128u << 20);
  Renderer flooredAndCapped({.cacheFloorBytes = 128u << 20, .cacheCeilingBytes = 96u << 20});
  flooredAndCapped.drawFrame(stage, small);
  EXPECT_EQ(flooredAndCapped.cacheBudget(), 96u << 20);
}

// A steady screen keeps its rasters when a look that does not fit beside them comes and goes.
TEST(CacheTest, LookThatDoesNotFitNeverFlushesTheScreen) {
  Stage stage;
  std::vector<Symbol> symbols;
  std::vector<display::Placement> children;
  for (uint8_t i = 0; i < 4; ++i) {
    Look tile =
        look({shape(rectPath(0, 0, 20, 20), solid({static_cast<uint8_t>(60 * i), 90, 200, 255}))});
    symbols.push_back(viewSymbol("tile" + std::to_string(i), {state(tile)}));
    children.push_back(place("t" + std::to_string(i), i, Matrix::translate(2 + 24 * i, 2)));
  }
  Look big = look({shape(rectPath(0, 0, 36, 36), solid({200, 30, 30, 255}))});
  symbols.push_back(viewSymbol("big", {state(big)}));
  children.push_back(place("big", 4, Matrix::translate(10, 10), {}, false));
  symbols.push_back(viewSymbol("scene", {state({}, children)}));
  LibraryPtr lib = makeLibrary(std::move(symbols));
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");

  // The four tiles take 6400 bytes; the big look's 5184 would fit alone, not beside them.
  Renderer renderer({11400});
  Image screen(100, 60);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 4u);
  scene.child("big").setVisible(true);
  ASSERT_TRUE(renderer.drawFrame(stage, screen).drew);
  EXPECT_EQ(screen.pixel(20, 40), (Rgba{200, 30, 30, 255}));  // drawn uncached
  scene.child("big").setVisible(false);
  renderer.invalidateAll();
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);
  EXPECT_EQ(screen.pixel(20, 40), (Rgba{255, 255, 255, 255}));
}

TEST(CacheTest, WarmedViewsShowWithoutRasterising) {
  Stage stage;
  LibraryPtr lib = fourTiles();
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  scene.child("c").setVisible(false);
  scene.child("d").setVisible(false);
  Renderer renderer;
  Image screen(100, 30);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 2u);
  std::vector<WarmView> hidden = hiddenViews(stage);
  ASSERT_EQ(hidden.size(), 2u);
  // Warmed where it will be: d moves by a subpixel step when shown.
  hidden[1].matrix = Matrix::translate(2 + 24 * 3 + 0.5, 2);
  EXPECT_FALSE(renderer.warm(hidden, 1000));
  scene.child("c").setVisible(true);
  scene.child("d").setVisible(true);
  scene.child("d").setX(2 + 24 * 3 + 0.5);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);
  EXPECT_EQ(screen.pixel(3 + 24 * 2, 10), (Rgba{120, 90, 200, 255}));
}

// A view is warmed at a state it will show and with a tint it will have.
TEST(CacheTest, WarmedStatesAndTintsShowWithoutRasterising) {
  Look red = look({shape(rectPath(0, 0, 20, 20), solid({200, 40, 40, 255}))});
  Look blue = look({shape(circlePath({10, 10}, 9), solid({40, 40, 200, 255}))});
  LibraryPtr lib = makeLibrary(
      {viewSymbol("dot", {state(blue)}),
       viewSymbol("panel", {state(red), state(red, {place("dot", 0, Matrix::translate(25, 0.5))})}),
       viewSymbol("scene", {state({}, {place("p", 1, Matrix::translate(2, 2))})})});
  Stage stage;
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  ViewRef panel = scene.child("p");
  Renderer renderer;
  Image screen(60, 30);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);
  ColorTransform tint;
  tint.go = 80;
  EXPECT_FALSE(renderer.warm({{panel, std::nullopt, tint, 0}}, 1000));
  panel.setColorTransform(tint);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);
  EXPECT_EQ(screen.pixel(12, 12), (Rgba{200, 120, 40, 255}));
  EXPECT_FALSE(renderer.warm({{panel, std::nullopt, std::nullopt, 2}}, 1000));
  EXPECT_TRUE(panel.showState(2));
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);
  EXPECT_EQ(screen.pixel(37, 12), (Rgba{40, 120, 200, 255}));
}

// Four tiles large enough for the cache's budget to be counted in tiles, and a screen for them.
class LargeTileCache : public ::testing::Test {
 protected:
  static constexpr int kSide = 200;
  static constexpr size_t kTileBytes = kSide * kSide * 4;
  Stage stage;
  LibraryPtr lib = fourTiles(kSide, true);
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Image screen{4 * (kSide + 4), kSide + 4};
};

// A finished warming holds while only views apart from the warmed ones move (a drag); a change to a
// warmed view, to what holds it or to the tree's shape calls for another.
TEST_F(LargeTileCache, WarmingHoldsWhileOnlyOtherViewsChange) {
  scene.child("c").setVisible(false);
  Renderer renderer({8 * kTileBytes});
  renderer.drawFrame(stage, screen);
  EXPECT_FALSE(renderer.warmingHolds(stage)) << "nothing warmed yet";
  EXPECT_FALSE(renderer.warm({{scene.child("c"), std::nullopt, std::nullopt, 0, false}}, 1000));
  EXPECT_TRUE(renderer.warmingHolds(stage));
  ViewRef a = scene.child("a");
  for (int step = 0; step < 3; ++step) {
    a.setX(a.x() + 1);
    renderer.drawFrame(stage, screen);
    EXPECT_TRUE(renderer.warmingHolds(stage)) << step;
  }
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the warmed view moves", [&] { scene.child("c").setX(3); }},
      {"what holds it moves", [&] { scene.setY(1); }},
      {"a view is hidden", [&] { scene.child("b").setVisible(false); }},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_FALSE(renderer.warmingHolds(stage)) << c.name;
    EXPECT_FALSE(renderer.warm({{scene.child("c"), std::nullopt, std::nullopt, 0, false}}, 1000));
    EXPECT_TRUE(renderer.warmingHolds(stage)) << c.name;
  }
}

// Rasters made ahead for looks that never showed, and that the latest warming no longer expects,
// are dropped before any that did show.
TEST_F(LargeTileCache, StaleWarmedLooksMakeRoomFirst) {
  scene.child("c").setVisible(false);
  scene.child("d").setVisible(false);
  Renderer renderer({3 * kTileBytes});
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 2u);
  EXPECT_FALSE(renderer.warm({{scene.child("c"), std::nullopt, std::nullopt, 0, false}}, 1000));
  EXPECT_EQ(renderer.cacheBytes(), 3 * kTileBytes);  // c is ready, and the cache full
  // A frame later the warming expects d instead (without room for it).
  scene.child("a").setX(scene.child("a").x() + 1);
  renderer.drawFrame(stage, screen);
  EXPECT_FALSE(renderer.warm({{scene.child("d"), std::nullopt, std::nullopt, 0, false}}, 1000));
  // d needs room: c goes, though a and b were found longer ago.
  scene.child("a").setVisible(false);
  scene.child("b").setVisible(false);
  scene.child("d").setVisible(true);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);
  scene.child("a").setVisible(true);
  scene.child("b").setVisible(true);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);
}

// What the latest warming expects outranks looks that showed before and are off screen: a frame
// that needs room takes theirs first.
TEST_F(LargeTileCache, CurrentWarmedLooksOutlastLooksShownBefore) {
  scene.child("c").setVisible(false);
  scene.child("d").setVisible(false);
  Renderer renderer({3 * kTileBytes});
  renderer.drawFrame(stage, screen);
  EXPECT_FALSE(renderer.warm({{scene.child("c"), std::nullopt, std::nullopt, 0, false}}, 1000));
  scene.child("a").setVisible(false);
  scene.child("b").setVisible(false);
  scene.child("d").setVisible(true);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);  // a goes, not c
  scene.child("d").setVisible(false);
  scene.child("c").setVisible(true);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);
}

// A view likely to show next may push out a raster that the last frame did not show; others
// only fill free room.
TEST_F(LargeTileCache, LikelyViewsDisplaceWhatTheLastFrameDidNotShow) {
  for (const char* name : {"b", "c", "d"}) scene.child(name).setVisible(false);
  Renderer renderer({2 * kTileBytes});
  renderer.drawFrame(stage, screen);
  scene.child("a").setVisible(false);
  scene.child("b").setVisible(true);
  renderer.drawFrame(stage, screen);  // a and b kept, the cache full
  WarmView c{scene.child("c"), std::nullopt, std::nullopt, 0, false};
  EXPECT_FALSE(renderer.warm({c}, 1000));
  c.displaces = true;
  EXPECT_FALSE(renderer.warm({c}, 1000));  // a goes; b, on screen, stays
  scene.child("c").setVisible(true);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 0u);
  scene.child("b").setVisible(false);
  scene.child("a").setVisible(true);
  EXPECT_EQ(renderer.drawFrame(stage, screen).looksRasterised, 1u);  // a was pushed out
}

// A large look warmed ahead is painted on one thread in the bands its frame would have painted
// at once: it must come out exactly the same.
TEST(CacheTest, LargeLookWarmedAheadMatchesOnePaintedByItsFrame) {
  constexpr int kSize = 1120;
  std::vector<Shape> shapes{shape(
      circlePath({550, 550}, 540),
      radial({550, 550}, 0, {550, 550}, 540, {{0, {250, 200, 40, 255}}, {1, {40, 90, 200, 200}}}),
      stroke({30, 30, 30, 255}, 9, LineJoin::Round))};
  // Thin slanted strokes across every band's edge.
  for (int k = 0; k < 40; ++k)
    shapes.push_back(shape(polyline({{25.0 * k + 3.3, 20.7}, {25.0 * k + 11.9, 1090.2}}, false), {},
                           stroke({200, 30, 90, 180}, 1.3)));
  shapes.push_back(
      shape(rectPath(100.4, 30.6, 900.3, 1050.1),
            linear({100, 30}, {1000, 1080},
                   {{0, {20, 200, 40, 120}}, {0.5, {240, 20, 90, 200}}, {1, {40, 60, 250, 160}}})));
  Look disc = look(std::move(shapes));
  LibraryPtr lib = makeLibrary(
      {viewSymbol("disc", {state(disc)}),
       viewSymbol("scene", {state({}, {place("d", 0, Matrix::translate(10.25, 5.5))})})});
  Stage stage;
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer cold, warmed;
  Image a(kSize, kSize), b(kSize, kSize);
  cold.drawFrame(stage, a);
  scene.child("d").setVisible(false);
  warmed.drawFrame(stage, b);
  EXPECT_FALSE(warmed.warm(hiddenViews(stage), 1000));
  scene.child("d").setVisible(true);
  EXPECT_EQ(warmed.drawFrame(stage, b).looksRasterised, 0u);
  int differing = 0;
  for (int y = 0; y < kSize; ++y)
    differing += std::memcmp(a.pixels() + static_cast<size_t>(y) * a.stride(),
                             b.pixels() + static_cast<size_t>(y) * b.stride(),
                             static_cast<size_t>(kSize) * 4) != 0;
  EXPECT_EQ(differing, 0) << "rows that differ";
}

// A large look is painted in bands of rows on several threads; it must come out as it does
// painted whole.
TEST(CacheTest, LargeLookPaintedInBandsMatchesOnePaint) {
  constexpr int kSize = 1120;
  Look disc = look({shape(
      circlePath({550, 550}, 540),
      radial({550, 550}, 0, {550, 550}, 540, {{0, {250, 200, 40, 255}}, {1, {40, 90, 200, 200}}}),
      stroke({30, 30, 30, 255}, 9, LineJoin::Round))});
  LibraryPtr lib = makeLibrary(
      {viewSymbol("disc", {state(disc)}),
       viewSymbol("scene", {state({}, {place("d", 0, Matrix::translate(10.25, 5.5))})})});
  Stage stage;
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer banded;
  Image a(kSize, kSize);
  EXPECT_EQ(banded.drawFrame(stage, a).looksRasterised, 1u);
  // The same look painted in one go over white, by cairo alone.
  Image b(kSize, kSize);
  {
    ContextPtr owner(cairo_create(surfaceOf(b)));
    cairo_t* cr = owner.get();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_matrix_t m = toCairo(Matrix::translate(10.25, 5.5));
    cairo_set_matrix(cr, &m);
    paintLook(cr, disc, {});
  }
  int worst = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Rgba p = a.pixel(x, y), q = b.pixel(x, y);
      for (auto [u, v] : {std::pair{p.r, q.r}, {p.g, q.g}, {p.b, q.b}, {p.a, q.a}})
        worst = std::max(worst, std::abs(u - v));
    }
  EXPECT_LE(worst, 2);
}

// The opaque part of a raster is copied without blending: a see-through hole away from the
// middle must not be taken for part of it.
TEST(CacheTest, HoleOffTheMiddleShowsWhatLiesBehind) {
  Path card = rectPath(0, 0, 100, 80);
  Path hole = rectPath(70, 10, 20, 20);
  card.verbs.insert(card.verbs.end(), hole.verbs.begin(), hole.verbs.end());
  card.points.insert(card.points.end(), hole.points.begin(), hole.points.end());
  Look l = look({shape(card, solid({20, 120, 40, 255}), std::nullopt, FillRule::EvenOdd)});
  LibraryPtr lib = makeLibrary(
      {viewSymbol("card", {state(l)}), viewSymbol("scene", {state({}, {place("c", 0)})})});
  Stage stage;
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image screen(100, 80);
  renderer.drawFrame(stage, screen);
  EXPECT_EQ(screen.pixel(80, 20), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(screen.pixel(50, 40), (Rgba{20, 120, 40, 255}));
}

// A tall look that reaches far beyond the screen paints only the bands of rows that the screen
// shows; the rest are painted into the same raster when they come into view, and the frame then
// matches one drawn by a renderer that saw the whole look at once. The look is opaque in its
// lower part only, over a look behind it, so that an opaque core placed on the wrong rows shows.
TEST(CacheTest, PaintsOnlyTheBandsOfATallLookThatShow) {
  constexpr int kWidth = 400, kLookHeight = 3500, kShown = 500, kFirstRow = 2000;
  Look tall =
      look({shape(rectPath(0, 0, 8, 8), solid({30, 30, 30, 255})),  // the box starts at the top
            shape(rectPath(20, 1000, 360, 2500), solid({200, 60, 90, 255})),
            shape(circlePath({200, 1400}, 190),
                  linear({0, 0}, {0, 3500}, {{0, {250, 200, 40, 255}}, {1, {40, 90, 200, 255}}}),
                  stroke({30, 30, 30, 255}, 9, LineJoin::Round))});
  Look behind = look({shape(rectPath(0, 0, kWidth, kLookHeight), solid({20, 160, 60, 255}))});
  LibraryPtr lib = makeLibrary(
      {viewSymbol("tall", {state(tall)}), viewSymbol("behind", {state(behind)}),
       viewSymbol("scene",
                  {state({}, {place("b", 1), place("t", 0, Matrix::translate(0, 0.5))})})});
  Stage stage;
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  scene.setY(-kFirstRow);
  Renderer renderer;
  Image screen(kWidth, kShown);
  const FrameStats first = renderer.drawFrame(stage, screen);
  EXPECT_EQ(first.looksRasterised, 2u);
  EXPECT_LT(first.pixelsPainted, 2u * kWidth * kLookHeight / 2);  // a band or two of each

  scene.setY(0);
  const FrameStats moved = renderer.drawFrame(stage, screen);
  EXPECT_EQ(moved.looksRasterised, 0u);  // the same rasters, more of their bands
  EXPECT_GT(moved.pixelsPainted, 0u);

  Renderer whole;
  Image all(kWidth, kLookHeight + 1);
  whole.drawFrame(stage, all);
  int differing = 0;
  for (int y = 0; y < kShown; ++y)
    differing += std::memcmp(screen.pixels() + static_cast<size_t>(y) * screen.stride(),
                             all.pixels() + static_cast<size_t>(y) * all.stride(),
                             static_cast<size_t>(kWidth) * 4) != 0;
  EXPECT_EQ(differing, 0) << "rows that differ";
}

}  // namespace
}  // namespace dressup::render

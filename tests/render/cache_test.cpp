// The look cache: rasters are reused across frames and whole-pixel moves, and the byte budget
// holds, dropping the least recently used look first.

#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "tests/render/fixtures.h"

namespace dressup::render {
namespace {

using namespace testing;

// Four tiles of 20 x 20 px, each its own look.
LibraryPtr fourTiles() {
  std::vector<Symbol> symbols;
  std::vector<display::Placement> tiles;
  for (uint8_t i = 0; i < 4; ++i) {
    Look l =
        look({shape(rectPath(0, 0, 20, 20), solid({static_cast<uint8_t>(60 * i), 90, 200, 255}))});
    symbols.push_back(viewSymbol("tile" + std::to_string(i), {state(l)}));
    tiles.push_back(
        place(std::string(1, static_cast<char>('a' + i)), i, Matrix::translate(2 + 24 * i, 2)));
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

}  // namespace
}  // namespace dressup::render

// A frame drawn once in stripes of rows is, byte for byte, the frame a fresh renderer draws
// whole: large looks split into their bands of rows, looks too large to keep drawn in tiles,
// one look placed twice, stripes of any height. And the PNG written a few rows at a time is the
// PNG of the whole image.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "tests/render/fixtures.h"

namespace dressup::render {
namespace {

using namespace testing;

constexpr int kWidth = 1100, kHeight = 820;

// Shapes whose edges cross rows at every height: slanted thin strokes, a gradient, a circle.
Look busyLook(double w, double h, Rgba a, Rgba b, uint8_t alpha) {
  std::vector<Shape> shapes{
      shape(rectPath(0.3, 0.6, w, h), linear({0, 0}, {w, h}, {{0, a}, {1, b}})),
      shape(circlePath({w / 2, h / 2}, h / 3),
            radial({w / 2, h / 2}, 0, {w / 2, h / 2}, h / 3,
                   {{0, {250, 200, 40, alpha}}, {1, {40, 90, 200, 90}}}),
            stroke({30, 30, 30, 255}, 3.5, LineJoin::Round))};
  for (int k = 0; k < 30; ++k)
    shapes.push_back(shape(polyline({{w / 30 * k + 3.3, 2.7}, {w / 30 * k + 41.9, h - 2.2}}, false),
                           {}, stroke({200, 30, 90, 180}, 1.3)));
  return look(std::move(shapes));
}

// The cache paints looks of more than 512 x 1024 px in bands of rows: a backdrop beyond the left
// edge (three bands), a see-through panel over it (two), small tiles
// (one of them placed twice at the same phase, so one raster serves both) and a tinted one.
LibraryPtr busyScene() {
  std::vector<Symbol> symbols{
      viewSymbol("backdrop",
                 {state(busyLook(1150, 800, {240, 230, 200, 255}, {90, 140, 220, 255}, 255))}),
      viewSymbol("panel", {state(busyLook(700, 780, {20, 200, 40, 120}, {40, 60, 250, 160}, 200))}),
      viewSymbol("tile", {state(busyLook(90, 70, {200, 40, 120, 255}, {20, 20, 20, 140}, 255))}),
      // A see-through flat fill first: cairo draws that on a surface it knows to be clear its own
      // way.
      viewSymbol("badge",
                 {state(look({shape(circlePath({40, 40}, 37.3), solid({250, 120, 30, 242})),
                              shape(circlePath({50, 35}, 20.1), solid({30, 120, 250, 160}))}))})};
  std::vector<display::Placement> children{
      place("back", 0, Matrix::translate(-30.25, 9.5)),
      place("panel", 1, Matrix::translate(520.4, 31.125)),
      place("t1", 2, Matrix::translate(100.5, 120.25)),
      place("t2", 2, Matrix::translate(300.5, 390.25)),  // t1's raster, elsewhere
      place("t3", 2, Matrix(1.7, 0.3, -0.2, 1.4, 640.3, 300.8)),
      place("t4", 2, Matrix::translate(700.75, 781.5), {1, 0.6, 0.9, 1, 30, -20, 0, 0}),
  };
  // Badges of many sizes and phases: the clear surface's way shows in a row or two of some.
  for (int k = 0; k < 24; ++k) {
    const double scale = 0.6 + 0.17 * k;
    children.push_back(place("b" + std::to_string(k), 3,
                             Matrix(scale, 0, 0, scale, 20.3 + 43.1 * k, 540.6 + 7.7 * (k % 5))));
  }
  symbols.push_back(viewSymbol("scene", {state({}, children)}));
  return makeLibrary(std::move(symbols));
}

// Rows that differ between the image and the rows handed out.
int differingRows(const Image& whole, const std::vector<uint8_t>& rows) {
  int differing = 0;
  for (int y = 0; y < whole.height(); ++y)
    differing += std::memcmp(whole.pixels() + static_cast<size_t>(y) * whole.stride(),
                             rows.data() + static_cast<size_t>(y) * whole.width() * 4,
                             static_cast<size_t>(whole.width()) * 4) != 0;
  return differing;
}

// The rows of a frame drawn in stripes, checked to come top to bottom, each once.
std::vector<uint8_t> drawnInStripes(Renderer& renderer, Stage& stage, int stripeRows) {
  std::vector<uint8_t> out;
  int next = 0;
  const bool drawn = renderer.drawInStripes(
      stage, kWidth, kHeight,
      [&](const platform::ImageView& rows, int firstRow) {
        EXPECT_EQ(firstRow, next);
        EXPECT_EQ(rows.width, kWidth);
        EXPECT_LE(rows.height, stripeRows > 0 ? stripeRows : kHeight);
        for (int y = 0; y < rows.height; ++y) {
          const uint8_t* row = rows.pixels + static_cast<size_t>(y) * rows.stride;
          out.insert(out.end(), row, row + static_cast<size_t>(kWidth) * 4);
        }
        next += rows.height;
        return true;
      },
      stripeRows);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(next, kHeight);
  return out;
}

TEST(StripesTest, MatchTheWholeFrameByteForByte) {
  LibraryPtr lib = busyScene();
  Stage stage;
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  struct Case {
    const char* name;
    RendererOptions options;
    int stripeRows;
  };
  // The backdrop is too large to keep and drawn in tiles, the panel fills the rest.
  const RendererOptions small{.cacheBudgetBytes = 5u << 20};
  const Case cases[] = {
      {"default stripes", {}, 0},
      {"a row at a time", {}, 1},
      {"stripes across bands", {}, 77},
      {"one stripe", {}, kHeight},
      {"taller than the frame", {}, 5000},
      {"on one thread", {.painters = 1}, 100},
      {"uncached looks in tiles", small, 0},
      {"uncached, odd stripes", small, 253},
      {"see-through background", {.clearColor = {0, 0, 0, 0}}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer whole(c.options);
    Image image(kWidth, kHeight);
    ASSERT_TRUE(whole.drawFrame(stage, image).drew);
    Renderer striped(c.options);
    EXPECT_EQ(differingRows(image, drawnInStripes(striped, stage, c.stripeRows)), 0);
    EXPECT_EQ(striped.cacheBytes(), 0u);  // nothing of it stays behind
  }
}

TEST(StripesTest, LeaveTheCacheAndTheNextFrameAsTheyWere) {
  LibraryPtr lib = busyScene();
  Stage stage;
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image image(kWidth, kHeight);
  ASSERT_TRUE(renderer.drawFrame(stage, image).drew);
  const size_t bytes = renderer.cacheBytes();
  const std::vector<uint8_t> rows = drawnInStripes(renderer, stage, 0);
  EXPECT_EQ(renderer.cacheBytes(), bytes);
  EXPECT_FALSE(renderer.drawFrame(stage, image).drew);  // nothing changed since
  EXPECT_EQ(differingRows(image, rows), 0);
}

TEST(StripesTest, StopWhenTheSinkDoesAndRefuseAnEmptySize) {
  LibraryPtr lib = busyScene();
  Stage stage;
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  int calls = 0;
  EXPECT_FALSE(renderer.drawInStripes(
      stage, kWidth, kHeight, [&](const platform::ImageView&, int) { return ++calls < 2; }, 100));
  EXPECT_EQ(calls, 2);
  auto never = [](const platform::ImageView&, int) {
    ADD_FAILURE() << "rows of an empty frame";
    return true;
  };
  EXPECT_FALSE(renderer.drawInStripes(stage, 0, kHeight, never));
  EXPECT_FALSE(renderer.drawInStripes(stage, kWidth, -1, never));
}

// Rows of an image, from `first` on.
platform::ImageView rowsOf(const Image& image, int first, int count) {
  return {image.pixels() + static_cast<size_t>(first) * image.stride(), image.width(), count,
          image.stride()};
}

TEST(PngRowsTest, RowsInAnyChunksMakeTheWholeImagesPng) {
  LibraryPtr lib = busyScene();
  Stage stage;
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  for (Rgba clear : {Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 0}}) {
    Renderer renderer({.clearColor = clear});
    Image image(kWidth, kHeight);
    renderer.drawFrame(stage, image);
    const std::vector<uint8_t> whole = encodePng(image.view());
    ASSERT_FALSE(whole.empty());
    PngRows png(kWidth, kHeight, clear.a != 255);
    for (int y = 0, chunk = 1; y < kHeight; y += chunk, chunk = chunk * 3 % 97 + 1)
      ASSERT_TRUE(png.add(rowsOf(image, y, std::min(chunk, kHeight - y))));
    EXPECT_EQ(png.finish(), whole) << "over alpha " << int(clear.a);
  }
}

TEST(PngRowsTest, FailsOnWhatItCannotWrite) {
  Image image(8, 6);  // clear: see-through
  {
    PngRows rgb(8, 6, false);
    EXPECT_FALSE(rgb.add(image.view()));  // not opaque
    EXPECT_TRUE(rgb.finish().empty());
  }
  {
    PngRows rgba(8, 5, true);
    EXPECT_FALSE(rgba.add(image.view()));         // a row too many
    EXPECT_FALSE(rgba.add(rowsOf(image, 0, 1)));  // and nothing after
  }
  {
    PngRows rgba(8, 6, true);
    EXPECT_TRUE(rgba.add(rowsOf(image, 0, 5)));
    EXPECT_TRUE(rgba.finish().empty());  // a row missing
  }
  {
    PngRows wider(9, 6, true);
    EXPECT_FALSE(wider.add(image.view()));
  }
  EXPECT_TRUE(PngRows(0, 6, true).finish().empty());
}

}  // namespace
}  // namespace dressup::render

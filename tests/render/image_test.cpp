// Images: pixels read back un-premultiplied, and a saved PNG reads back as the same pixels,
// opaque (written as RGB) or translucent (RGBA).

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/render/renderer.h"
#include "tests/render/fixtures.h"

namespace dressup::render {
namespace {

using namespace testing;

Image drawn(Rgba background, Rgba square) {
  auto lib = makeLibrary({viewSymbol("scene", {state(look({
                                                  shape(rectPath(3.5, 2, 9, 7), solid(square)),
                                              }))})});
  Stage stage;
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer({.clearColor = background});
  return renderer.snapshot(scene, 16, 12, background);
}

TEST(ImageTest, SavedPngReadsBackTheSamePixels) {
  for (Rgba background : {Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 0}, Rgba{10, 200, 90, 128}}) {
    Image image = drawn(background, {200, 40, 120, 180});
    // Named by process: the default and sanitizer builds may run their tests side by side.
    auto path = std::filesystem::temp_directory_path() /
                ("render_image_test_" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(image.savePng(path));
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    const uint8_t* data = cairo_image_surface_get_data(back);
    int stride = cairo_image_surface_get_stride(back);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        for (int c = 0; c < 4; ++c)
          ASSERT_NEAR(data[y * stride + x * 4 + c], image.pixels()[y * image.stride() + x * 4 + c],
                      1)
              << "at " << x << "," << y << " over alpha " << int(background.a);
    cairo_surface_destroy(back);
    std::filesystem::remove(path);
  }
}

TEST(ImageTest, PixelIsStraightColourAndEmptyOutside) {
  Image image = drawn({255, 255, 255, 0}, {200, 40, 120, 128});
  Rgba inside = image.pixel(6, 5);  // premultiplied storage loses a step at most
  EXPECT_NEAR(inside.r, 200, 1);
  EXPECT_NEAR(inside.g, 40, 1);
  EXPECT_NEAR(inside.b, 120, 1);
  EXPECT_EQ(inside.a, 128);
  EXPECT_EQ(image.pixel(-1, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(image.pixel(16, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_FALSE(Image(0, 5).savePng(std::filesystem::temp_directory_path() / "never_written.png"));
}

// Frames and rasters of every size start clear, with cairo's own row stride, and keep what is
// drawn up to their last pixel; large ones live in memory of their own.
TEST(ImageTest, ImagesOfEverySizeStartClearAndKeepTheirLastPixel) {
  auto lib = makeLibrary({viewSymbol(
      "scene", {state(look({shape(rectPath(0, 0, 4000, 4000), solid({30, 60, 90, 255}))}))})});
  Stage stage;
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  const struct { int width, height; } sizes[] = {{1, 1}, {1024, 1023}, {1024, 1024}, {3001, 2001}};
  for (const auto& size : sizes) {
    Image image(size.width, size.height);
    ASSERT_EQ(image.stride(), cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, size.width));
    bool clear = true;
    for (int y = 0; y < size.height && clear; ++y) {
      const uint8_t* row = image.pixels() + static_cast<size_t>(y) * image.stride();
      for (int i = 0; i < size.width * 4; ++i) clear = clear && row[i] == 0;
    }
    EXPECT_TRUE(clear) << size.width << "x" << size.height;
    Renderer renderer;
    ASSERT_TRUE(renderer.drawFrame(stage, image).drew);
    EXPECT_EQ(image.pixel(size.width - 1, size.height - 1), (Rgba{30, 60, 90, 255}));
    Image moved = std::move(image);
    EXPECT_EQ(moved.pixel(0, 0), (Rgba{30, 60, 90, 255}));
  }
}

// Moved into memory of its own layout (a window's), with rows wider than the picture: the same
// pixels and, to the renderer, the same target, so that the next frame draws only what moved.
TEST(ImageTest, MovedIntoOtherMemoryItStaysTheTargetTheRendererDrewLast) {
  auto lib = makeLibrary(
      {viewSymbol("dot", {state(look({shape(rectPath(0, 0, 4, 4), solid({200, 40, 120, 255}))}))}),
       viewSymbol("scene", {state({}, {place("dot", 0)})})});
  Stage stage;
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image image(40, 30);
  renderer.drawFrame(stage, image);
  const Rgba before = image.pixel(1, 1);
  const uint64_t serial = image.serial();
  const int stride = 48 * 4;
  std::vector<uint8_t> window(static_cast<size_t>(stride) * 30, 0);
  ASSERT_TRUE(image.moveInto(window.data(), stride));
  EXPECT_EQ(image.serial(), serial);
  EXPECT_EQ(image.pixels(), window.data());
  EXPECT_EQ(image.pixel(1, 1), before);
  EXPECT_EQ(image.pixel(20, 20), renderer.options().clearColor);
  scene.child("dot").setPosition(10, 10);
  const FrameStats next = renderer.drawFrame(stage, image);
  ASSERT_TRUE(next.drew);
  EXPECT_LT(next.pixelsComposed, 40u * 30u / 4) << "drawn again whole";
  EXPECT_EQ(image.pixel(1, 1), renderer.options().clearColor);
  EXPECT_EQ(image.pixel(11, 11), before);
  EXPECT_FALSE(image.moveInto(nullptr, stride));
  EXPECT_FALSE(image.moveInto(window.data(), 4)) << "rows narrower than the picture";
}

}  // namespace
}  // namespace dressup::render

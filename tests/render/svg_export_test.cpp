// The flat SVG of a screen: what it says, and that another SVG renderer draws from it the picture
// our renderer draws from the tree.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/render/renderer.h"
#include "tests/render/fixtures.h"

namespace dressup::render {
namespace {

using namespace testing;

// place() picks a symbol by its position in the list below (0 body, 1 secret, 2 halo), so a symbol
// put in ahead of these shifts the indices.
LibraryPtr exportScene() {
  // The gradient runs from x = 9 to 21, just the circle's width (15 - 6 to 15 + 6), so Reflect and
  // EvenOdd hardly touch the picture; the text test looks for them in the SVG.
  Look body = look({
      shape(rectPath(0, 0, 30, 20), solid({200, 100, 50, 255}), stroke({40, 20, 10, 255}, 2)),
      shape(circlePath({15, 10}, 6),
            linear({9, 0}, {21, 0}, {{0, {255, 255, 255, 255}}, {1, {0, 0, 0, 255}}},
                   Spread::Reflect),
            std::nullopt, FillRule::EvenOdd),
  });
  // No other look uses this colour, so #010203 in the SVG would mean that the hidden placement was
  // written.
  Look secret = look({shape(rectPath(0, 0, 10, 10), solid({1, 2, 3, 255}))});
  Look halo = look({shape(
      circlePath({0, 0}, 12),
      radial({-3, -3}, 0, {0, 0}, 12, {{0, {255, 240, 120, 255}}, {1, {255, 120, 0, 120}}}))});
  // Halves red and adds 50 to green: the body's fill (200, 100, 50) becomes (100, 150, 50), which
  // is #649632 in the SVG.
  ColorTransform tint;
  tint.rm = 0.5;
  tint.go = 50;
  return makeLibrary({
      viewSymbol("body", {state(body)}),
      viewSymbol("secret", {state(secret)}),
      viewSymbol("halo", {state(halo)}),
      viewSymbol("scene", {state({}, {place("body", 0, Matrix{2, 0, 0, 1.5, 4, 6}, tint),
                                      place("secret", 1, Matrix::translate(40, 40), {}, false),
                                      place("halo", 2, Matrix{1, 0.3, -0.2, 1, 60, 50})})}),
  });
}

TEST(SvgExportTest, WritesEveryVisibleLookWithItsFinalMatrixAndColours) {
  Stage stage;
  LibraryPtr lib = exportScene();
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  std::string svg = exportSvg(stage, 80, 70);
  EXPECT_NE(svg.find("width=\"80\" height=\"70\""), std::string::npos);
  EXPECT_NE(svg.find("matrix(2 0 0 1.5 4 6)"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#649632\""), std::string::npos) << svg;  // (100, 150, 50)
  EXPECT_NE(svg.find("spreadMethod=\"reflect\""), std::string::npos);
  EXPECT_NE(svg.find("<radialGradient"), std::string::npos);
  EXPECT_NE(svg.find("fill-rule=\"evenodd\""), std::string::npos);
  EXPECT_EQ(svg.find("#010203"), std::string::npos);  // the hidden look stays out
}

// rsvg-convert comes with the benchmark tools; without it there is nothing to compare with.
TEST(SvgExportTest, AnotherRendererDrawsTheSamePicture) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert is not installed";
  Stage stage;
  LibraryPtr lib = exportScene();
  stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  Image ours(80, 70);
  renderer.drawFrame(stage, ours);

  // The process id keeps test processes that run at the same time out of each other's folder.
  auto dir =
      std::filesystem::temp_directory_path() / ("svg_export_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file is complete before
  // rsvg-convert opens it.
  std::ofstream(dir / "screen.svg") << exportSvg(stage, 80, 70);
  std::string cmd = "rsvg-convert -o '" + (dir / "screen.png").string() + "' '" +
                    (dir / "screen.svg").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // cairo hands back a surface even when reading fails, so the status tells, not a null pointer.
  cairo_surface_t* theirs = cairo_image_surface_create_from_png((dir / "screen.png").c_str());
  ASSERT_EQ(cairo_surface_status(theirs), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(theirs), 80);
  ASSERT_EQ(cairo_image_surface_get_height(theirs), 70);

  // Edges may be antialiased a little differently; the inside of every area must agree.
  int differing = 0;
  const uint8_t* data = cairo_image_surface_get_data(theirs);
  int stride = cairo_image_surface_get_stride(theirs);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) {
      const uint8_t* a = ours.pixels() + y * ours.stride() + x * 4;
      const uint8_t* b = data + y * stride + x * 4;
      // One channel off by more than 8 marks the pixel, and the break keeps it from counting once
      // per channel.
      for (int c = 0; c < 4; ++c)
        if (std::abs(a[c] - b[c]) > 8) {
          ++differing;
          break;
        }
    }
  cairo_surface_destroy(theirs);
  (void)ours.savePng(dir / "ours.png");
  // The limit is 5600 / 50 = 112, so up to 111 pixels may differ. EXPECT lets the test go on to
  // the next line, which must use the same limit: on a failure the folder stays, with both
  // pictures in it.
  EXPECT_LT(differing, 80 * 70 / 50) << "see " << dir;
  if (differing < 80 * 70 / 50) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dressup::render

// Small scenes drawn and compared with committed reference PNGs, per channel with a tolerance.
// A few probes per scene pin the colours worked out by hand, so a wrong picture cannot become
// the reference unnoticed. DRESSUP_UPDATE_REFERENCES=1 rewrites the references from what is drawn.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>

#include "engine/render/renderer.h"
#include "tests/render/fixtures.h"

namespace dressup::render {
namespace {

using namespace testing;

constexpr int kSize = 64;
constexpr int kTolerance = 3;

struct Probe {
  int x, y;
  Rgba expected;
  int tolerance = kTolerance;
};

struct Scene {
  std::string name;
  std::function<Image()> draw;
  std::vector<Probe> probes;
};

const Rgba kWhite{255, 255, 255, 255};
const Rgba kOrange{200, 100, 50, 255};

Image drawStage(const LibraryPtr& lib, const std::function<void(Stage&, ViewRef)>& change = {}) {
  Stage stage;
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  if (change) change(stage, scene);
  Renderer renderer;
  Image image(kSize, kSize);
  renderer.drawFrame(stage, image);
  return image;
}

// Six squares of one orange look under different colour transforms.
Image colorTransforms() {
  Look square = look({shape(rectPath(0, 0, 16, 16), solid(kOrange))});
  Look clear = look({shape(rectPath(0, 0, 16, 16), solid({0, 0, 255, 0}))});
  ColorTransform half;
  half.rm = 0.5;
  ColorTransform offsets;  // red clamps high, green goes down
  offsets.ro = 100;
  offsets.go = -50;
  ColorTransform clampLow;  // blue driven below zero
  clampLow.bm = 2;
  clampLow.bo = -300;
  ColorTransform halfAlpha;
  halfAlpha.am = 0.5;
  ColorTransform opaque;  // an alpha offset makes a clear fill show
  opaque.ao = 255;
  ColorTransform outer, inner;  // concatenated without clamping in between
  outer.rm = 0.5;
  inner.ro = 100;
  auto lib = makeLibrary({
      viewSymbol("square", {state(square)}),
      viewSymbol("clear", {state(clear)}),
      viewSymbol("holder", {state({}, {place("inner", 0, {}, inner)})}),
      viewSymbol("scene", {state({},
                                 {
                                     place("half", 0, Matrix::translate(2, 2), half),
                                     place("offsets", 0, Matrix::translate(24, 2), offsets),
                                     place("low", 0, Matrix::translate(46, 2), clampLow),
                                     place("alpha", 0, Matrix::translate(2, 24), halfAlpha),
                                     place("opaque", 1, Matrix::translate(24, 24), opaque),
                                     place("nested", 2, Matrix::translate(46, 24), outer),
                                 })}),
  });
  return drawStage(lib);
}

// A rotated, scaled parent holding a scaled child holding a skewed grandchild.
Image nestedTransforms() {
  Look bar = look({shape(rectPath(0, 0, 20, 8), solid({40, 120, 220, 255}))});
  Look dot = look({shape(rectPath(-4, -4, 8, 8), solid({220, 40, 40, 255}))});
  const double a = std::numbers::pi / 6;
  Matrix rotate{std::cos(a) * 1.5, std::sin(a) * 1.5, -std::sin(a) * 1.5, std::cos(a) * 1.5, 16, 8};
  Matrix childM{0.5, 0, 0, 2, 10, 4};
  Matrix skew{1, 0, 0.5, 1, 16, 2};
  ColorTransform greener;
  greener.go = 100;
  auto lib = makeLibrary({
      viewSymbol("dot", {state(dot)}),
      viewSymbol("child", {state(bar, {place("grand", 0, skew)})}),
      viewSymbol("parent", {state(bar, {place("child", 1, childM, greener)})}),
      viewSymbol("scene", {state({}, {place("parent", 2, rotate)})}),
  });
  return drawStage(lib);
}

Image gradients() {
  std::vector<GradientStop> redBlue{{0, {255, 0, 0, 255}}, {1, {0, 0, 255, 255}}};
  std::vector<GradientStop> yellowGreen{{0, {255, 255, 0, 255}}, {1, {0, 160, 0, 255}}};
  // Pad from x 4 to 28; reflect along y through a gradient matrix (stretched 4x); radial repeat.
  Matrix stretch{1, 0, 0, 4, 0, 0};
  auto lib = makeLibrary({viewSymbol(
      "scene", {state(look({
                   shape(rectPath(0, 0, 32, 30), linear({4, 0}, {28, 0}, redBlue)),
                   shape(rectPath(32, 0, 32, 30),
                         linear({0, 0}, {0, 2}, yellowGreen, Spread::Reflect, stretch)),
                   shape(rectPath(0, 32, 32, 32),
                         radial({12, 44}, 0, {16, 48}, 8, yellowGreen, Spread::Repeat)),
                   shape(circlePath({48, 48}, 14), radial({44, 44}, 2, {48, 48}, 14, redBlue)),
               }))})});
  return drawStage(lib);
}

// Three bent lines, one per join, and two straight ones, square and round capped.
Image strokeJoins() {
  const Rgba ink{30, 30, 90, 255};
  auto vee = [](double x) { return polyline({{x - 7, 28}, {x, 12}, {x + 7, 28}}, false); };
  Paint none;
  auto lib =
      makeLibrary({viewSymbol("scene", {state(look({
                                           shape(vee(11), none, stroke(ink, 6, LineJoin::Miter)),
                                           shape(vee(32), none, stroke(ink, 6, LineJoin::Round)),
                                           shape(vee(53), none, stroke(ink, 6, LineJoin::Bevel)),
                                           shape(polyline({{12, 44}, {52, 44}}, false), none,
                                                 stroke(ink, 8, LineJoin::Miter, LineCap::Square)),
                                           shape(polyline({{12, 56}, {52, 56}}, false), none,
                                                 stroke(ink, 6, LineJoin::Miter, LineCap::Round)),
                                       }))})});
  return drawStage(lib);
}

// A hidden placement and a view hidden by code hide their subtrees; the sibling shows.
Image hiddenSubtree() {
  Look red = look({shape(rectPath(0, 0, 24, 24), solid({255, 0, 0, 255}))});
  Look green = look({shape(rectPath(0, 0, 24, 24), solid({0, 180, 0, 255}))});
  auto lib = makeLibrary({
      viewSymbol("red", {state(red)}),
      viewSymbol("green", {state(green)}),
      viewSymbol("box", {state(red, {place("inside", 0, Matrix::translate(4, 4))})}),
      viewSymbol("scene", {state({},
                                 {
                                     place("placedHidden", 2, Matrix::translate(4, 4), {}, false),
                                     place("codeHidden", 2, Matrix::translate(36, 36)),
                                     place("shown", 1, Matrix::translate(36, 4)),
                                 })}),
  });
  return drawStage(lib, [](Stage&, ViewRef scene) { scene.child("codeHidden").setVisible(false); });
}

// A view placed off to the side, scaled and darkened on the stage: its snapshot ignores all
// three and is cut at the picture's edges, white where nothing is drawn.
Image snapshotCut() {
  Look disc = look({shape(circlePath({56, 32}, 16), solid({250, 150, 0, 255}))});
  Look corner = look({shape(rectPath(-10, -10, 20, 20), solid({120, 0, 160, 255}))});
  Look hiddenLook = look({shape(rectPath(0, 0, 64, 64), solid({0, 0, 0, 255}))});
  ColorTransform darken;
  darken.rm = darken.gm = darken.bm = 0;
  auto lib = makeLibrary({
      viewSymbol("corner", {state(corner)}),
      viewSymbol("cover", {state(hiddenLook)}),
      viewSymbol("picture", {state(disc, {place("corner", 0), place("cover", 1, {}, {}, false)})}),
      viewSymbol("scene", {state({}, {place("picture", 2, Matrix{3, 0, 0, 3, 100, 50}, darken)})}),
  });
  Stage stage;
  ViewRef scene = stage.instantiate(lib, lib->root, stage.root(), "scene");
  Renderer renderer;
  return renderer.snapshot(scene.child("picture"), kSize, kSize, kWhite);
}

Image paths() {
  // Even-odd leaves the inner square's hole; non-zero fills it (both contours turn the same way).
  auto rings = [](double x, double y) {
    Path p = rectPath(x, y, 28, 28);
    Path inner = rectPath(x + 8, y + 8, 12, 12);
    p.verbs.insert(p.verbs.end(), inner.verbs.begin(), inner.verbs.end());
    p.points.insert(p.points.end(), inner.points.begin(), inner.points.end());
    return p;
  };
  const Rgba teal{0, 140, 140, 255};
  auto lib = makeLibrary(
      {viewSymbol("scene", {state(look({
                               shape(rings(2, 2), solid(teal), std::nullopt, FillRule::EvenOdd),
                               shape(rings(34, 2), solid(teal), std::nullopt, FillRule::NonZero),
                               shape(circlePath({32, 48}, 12), solid({240, 200, 0, 255}),
                                     stroke({160, 100, 0, 255}, 3, LineJoin::Round)),
                           }))})});
  return drawStage(lib);
}

// A look large enough that its opaque inside is copied and only its soft rim blended.
Image softBackdrop() {
  Look back = look({shape(rectPath(3.5, 3.5, 57, 57), solid({90, 160, 220, 255}),
                          stroke({30, 60, 120, 128}, 3))});
  Look spot = look({shape(circlePath({0, 0}, 6), solid({250, 250, 250, 160}))});
  auto lib = makeLibrary(
      {viewSymbol("spot", {state(spot)}),
       viewSymbol("scene", {state(back, {place("spot", 0, Matrix::translate(40, 20))})})});
  return drawStage(lib);
}

const Scene kScenes[] = {
    {"color_transform",
     colorTransforms,
     {{10, 10, {100, 100, 50, 255}},
      {32, 10, {255, 50, 50, 255}},
      {54, 10, {200, 100, 0, 255}},
      {10, 32, {228, 178, 153, 255}},
      {32, 32, {0, 0, 255, 255}},
      {54, 32, {150, 100, 50, 255}},
      {10, 50, kWhite}}},
    {"nested_transforms",
     nestedTransforms,
     // Worked through the matrices: the grandchild's centre lands at (33.4, 31.9), a point of
     // the child's bar at (26.5, 34.8), one of the parent's at (16.9, 15.5).
     {{33, 31, {220, 140, 40, 255}},
      {26, 34, {40, 220, 220, 255}},
      {16, 15, {40, 120, 220, 255}},
      {0, 0, kWhite},
      {60, 4, kWhite}}},
    {"gradients",
     gradients,
     {{1, 15, {255, 0, 0, 255}},
      {30, 15, {0, 0, 255, 255}},
      {16, 15, {128, 0, 128, 255}, 12},
      // Reflected every 8 px down: a sixteenth into the ramp, fifteen sixteenths, a sixteenth.
      {48, 0, {239, 249, 0, 255}, 5},
      {48, 8, {16, 166, 0, 255}, 5},
      {48, 16, {239, 249, 0, 255}, 5},
      {60, 48, {38, 0, 217, 255}, 40}}},
    {"stroke_joins",
     strokeJoins,
     {{11, 8, {30, 30, 90, 255}, 90},  // the miter's tip reaches above the corner
      {32, 8, kWhite},                 // the round join stops at half the width
      {53, 9, kWhite},                 // the bevel stops even lower
      {32, 10, {30, 30, 90, 255}, 90},
      {8, 44, {30, 30, 90, 255}},  // the square cap runs past the line's end
      {8, 56, kWhite},             // the round cap stops at half the width
      {10, 56, {30, 30, 90, 255}, 90}}},
    {"hidden_subtree",
     hiddenSubtree,
     {{10, 10, kWhite}, {45, 45, kWhite}, {45, 10, {0, 180, 0, 255}}}},
    {"snapshot_cut",
     snapshotCut,
     {{63, 32, {250, 150, 0, 255}},
      {2, 2, {120, 0, 160, 255}},
      {12, 40, kWhite},
      {30, 60, kWhite}}},
    {"soft_backdrop",
     softBackdrop,
     {{32, 32, {90, 160, 220, 255}},
      {61, 32, {142, 157, 187, 255}},  // every side of the rim: the stroke alone over white
      {2, 32, {142, 157, 187, 255}},
      {32, 61, {142, 157, 187, 255}},
      {32, 2, {142, 157, 187, 255}},
      {63, 32, kWhite},
      {40, 20, {190, 216, 239, 255}}}},
    {"paths",
     paths,
     {{16, 16, kWhite},
      {4, 4, {0, 140, 140, 255}},
      {48, 16, {0, 140, 140, 255}},
      {32, 48, {240, 200, 0, 255}}}},
};

void PrintTo(const Scene& scene, std::ostream* os) {
  *os << scene.name;
}

class ReferenceTest : public ::testing::TestWithParam<Scene> {};

// Premultiplied ARGB words straight from a surface.
uint32_t word(const uint8_t* data, int stride, int x, int y) {
  uint32_t w;
  std::memcpy(&w, data + static_cast<size_t>(y) * stride + x * 4, 4);
  return w;
}

TEST_P(ReferenceTest, MatchesReferenceImage) {
  const Scene& scene = GetParam();
  Image image = scene.draw();
  ASSERT_EQ(image.width(), kSize);

  for (const Probe& p : scene.probes) {
    Rgba got = image.pixel(p.x, p.y);
    SCOPED_TRACE(scene.name + " probe at " + std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_NEAR(got.r, p.expected.r, p.tolerance);
    EXPECT_NEAR(got.g, p.expected.g, p.tolerance);
    EXPECT_NEAR(got.b, p.expected.b, p.tolerance);
    EXPECT_NEAR(got.a, p.expected.a, p.tolerance);
  }

  std::filesystem::path reference =
      std::filesystem::path(DRESSUP_RENDER_REFERENCES) / (scene.name + ".png");
  if (const char* update = std::getenv("DRESSUP_UPDATE_REFERENCES"); update && *update == '1') {
    ASSERT_TRUE(image.savePng(reference));
    return;
  }
  cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
  ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "missing " << reference;
  ASSERT_EQ(cairo_image_surface_get_width(expected), kSize);
  ASSERT_EQ(cairo_image_surface_get_height(expected), kSize);
  const uint8_t* want = cairo_image_surface_get_data(expected);
  int wantStride = cairo_image_surface_get_stride(expected);
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      uint32_t a = word(image.pixels(), image.stride(), x, y), b = word(want, wantStride, x, y);
      for (int shift = 0; shift < 32; shift += 8) {
        int d =
            std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
        if (d > worst) worst = d, worstX = x, worstY = y;
      }
    }
  cairo_surface_destroy(expected);
  if (worst > kTolerance) {
    const auto actual = failurePicture(scene.name + ".actual.png");
    (void)image.savePng(actual);
    ADD_FAILURE() << scene.name << " differs by " << worst << " (at most " << kTolerance << ") at "
                  << worstX << "," << worstY << "; drawn picture saved as " << actual;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReferenceTest, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dressup::render

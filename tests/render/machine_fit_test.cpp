// What the renderer takes from the machine: painters from the CPUs the process may use, threads
// that renderers may share, and raster memory reused from a pool that stays within the room its
// owner gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "tests/render/fixtures.h"

#include "engine/render/painter_pool.h"
#include "engine/render/raster_memory.h"
#include "engine/render/renderer.h"
#include "engine/render/usable_cpus.h"

namespace dressup::render {
namespace {

TEST(UsableCpusTest, ReadsCgroupQuotas) {
  struct Case {
    const char* name;
    std::optional<double> quota;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"v2 two CPUs", quotaFromCpuMax("200000 100000\n"), 2.0},
      {"v2 half a CPU", quotaFromCpuMax("50000 100000"), 0.5},
      {"v2 no quota", quotaFromCpuMax("max 100000\n"), std::nullopt},
      {"v2 empty", quotaFromCpuMax(""), std::nullopt},
      {"v2 garbage", quotaFromCpuMax("12x 100000"), std::nullopt},
      {"v2 zero period", quotaFromCpuMax("100000 0"), std::nullopt},
      {"v1 four CPUs", quotaFromCfs("400000\n", "100000\n"), 4.0},
      {"v1 no quota", quotaFromCfs("-1\n", "100000\n"), std::nullopt},
      {"v1 unreadable", quotaFromCfs("", ""), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.quota, c.expected) << c.name;
}

TEST(UsableCpusTest, TheTighterOfMaskAndQuotaAtLeastOne) {
  EXPECT_EQ(cpusFor(15, std::nullopt), 15u);
  EXPECT_EQ(cpusFor(15, 2.0), 2u);
  EXPECT_EQ(cpusFor(2, 8.0), 2u);
  EXPECT_EQ(cpusFor(4, 0.5), 1u);
  EXPECT_EQ(cpusFor(4, 2.6), 3u);
  EXPECT_EQ(cpusFor(0, std::nullopt), 1u);
  EXPECT_GE(usableCpus(), 1u);
}

constexpr int kSide = 512;  // 1 MiB: from the pool
constexpr size_t kExtent = 2u << 20;

bool allZero(cairo_surface_t* s) {
  const unsigned char* p = cairo_image_surface_get_data(s);
  const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(s)) *
                       static_cast<size_t>(cairo_image_surface_get_height(s));
  return std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; });
}

// Two renderers handed one pool draw at once from two threads: the one that finds the helpers
// busy paints alone, and both frames equal one painted on a single thread.
TEST(PainterPoolTest, RenderersSharingOnePoolDrawTheSameFramesAtOnce) {
  using namespace testing;
  auto lib = makeLibrary({
      viewSymbol("back",
                 {state(look({shape(rectPath(0, 0, 900, 700), solid({230, 220, 190, 255}))}))}),
      viewSymbol("disc",
                 {state(look({shape(circlePath({200, 200}, 190), solid({200, 30, 60, 150}))}))}),
      viewSymbol("scene",
                 {state({}, {place("back", 0), place("disc", 1, Matrix::translate(0.25, 3)),
                             place("disc", 1, Matrix::translate(420, 230.5))})}),
  });
  auto frameOf = [&](Renderer& renderer) {
    Stage stage;
    stage.instantiate(lib, lib->root, stage.root(), "scene");
    Image image(900, 700);
    renderer.drawFrame(stage, image);
    return std::vector<uint8_t>(image.pixels(), image.pixels() + image.stride() * image.height());
  };
  Renderer alone({.painters = 1});
  const std::vector<uint8_t> expected = frameOf(alone);
  auto pool = std::make_shared<PainterPool>();
  for (int round = 0; round < 3; ++round) {
    Renderer first({.painters = 4, .painterPool = pool}),
        second({.painters = 4, .painterPool = pool});
    std::vector<uint8_t> a, b;
    std::thread other([&] { b = frameOf(second); });
    a = frameOf(first);
    other.join();
    EXPECT_TRUE(a == expected) << "round " << round;
    EXPECT_TRUE(b == expected) << "round " << round;
  }
}

TEST(RasterPoolTest, ReusesFreedMemoryWhateverTheSizesClearedWithinItsRoom) {
  auto pool = RasterPool::make();
  pool->setRoom(64u << 20);
  {
    SurfacePtr a = pool->raster(kSide, kSide, true), b = pool->raster(kSide, kSide, true);
    ASSERT_EQ(cairo_surface_status(a.get()), CAIRO_STATUS_SUCCESS);
    std::memset(cairo_image_surface_get_data(a.get()), 0x7f, 4 * kSide * kSide);
    std::memset(cairo_image_surface_get_data(b.get()), 0x7f, 4 * kSide * kSide);
  }
  const size_t pagedIn = pool->pagedIn();
  EXPECT_GT(pagedIn, 0u);
  EXPECT_GE(pool->held(), kExtent) << "freed memory is kept";
  {
    // Two neighbours freed serve one raster of both their sizes, cleared, without new pages.
    SurfacePtr both = pool->raster(kSide, 2 * kSide, true);
    ASSERT_EQ(cairo_surface_status(both.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(allZero(both.get()));
    EXPECT_EQ(pool->pagedIn(), pagedIn);
    EXPECT_GT(pool->reusedBytes(), 0u);
    SurfacePtr rows = pool->raster(kSide, kSide, false);  // uncleared: the caller's to fill
    EXPECT_EQ(cairo_surface_status(rows.get()), CAIRO_STATUS_SUCCESS);
  }
  // Past its room the pool gives the pages back, and reuse pages them in anew.
  pool->setRoom(0);
  EXPECT_EQ(pool->held(), 0u);
  SurfacePtr again = pool->raster(kSide, kSide, true);
  EXPECT_GT(pool->pagedIn(), pagedIn);
  EXPECT_TRUE(allZero(again.get()));
}

TEST(RasterPoolTest, ABlockOutlivingItsPoolsOwnerGivesItsMemoryBack) {
  SurfacePtr s;
  PixelBlock block;
  std::weak_ptr<RasterPool> watch;
  {
    auto pool = RasterPool::make();
    watch = pool;
    s = pool->raster(kSide, kSide, false);
    block = pool->take(1u << 20);
  }
  EXPECT_FALSE(watch.expired()) << "what the pool handed out holds it";
  s.reset();
  block = PixelBlock();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace dressup::render

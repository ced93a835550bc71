// A banded raster's opaque core, found from the rows' runs taken as each band is painted: it must
// be the one found by reading the raster afterwards, whichever bands are painted.

#include <gtest/gtest.h>

#include <optional>

#include "engine/render/look_cache.h"
#include "tests/display/looks.h"

namespace dressup::render {
namespace {

using display::fixture::look;
using display::fixture::rect;

TEST(CoreTest, CoreFromBandRunsIsTheRastersCore) {
  constexpr double kWidth = 700, kHeight = 1400;
  const display::Rgba green{20, 120, 40, 255};
  // A card with a hole right of the centre column, which cuts its rows' runs short.
  const display::Look holed =
      look({rect(10, 0, 690, 300, green), rect(10, 300, 500, 380, green),
            rect(560, 300, 690, 380, green), rect(10, 380, 690, 1400, green)});
  const display::Look glassy = look({rect(0, 0, kWidth, kHeight, {20, 120, 40, 200})});
  const display::Look lowerHalf =
      look({rect(0, 0, 4, 4, {0, 0, 0, 255}), rect(0, 700, kWidth, kHeight, {9, 9, 9, 255})});
  LookCache cache(size_t{64} << 20);
  for (const display::Look* l : {&holed, &glassy, &lowerHalf}) {
    const std::optional<Placement> at = place(l, display::Matrix::translate(0.25, 0.5), {});
    ASSERT_TRUE(at);
    const IntRect box{0, 0, static_cast<int>(kWidth) + 1, static_cast<int>(kHeight) + 1};
    const int bands = LookCache::bandCount(box);
    ASSERT_GT(bands, 2);
    SurfacePtr raster = cache.blankRaster(box);
    ASSERT_TRUE(raster);
    LookCache::RowRuns runs(box.height);
    for (int b = 0; b < bands; ++b) {
      LookCache::paintBand(raster.get(), at->key, box, b);
      LookCache::measureBand(raster.get(), box, b, runs);
    }
    cairo_surface_mark_dirty(raster.get());
    const uint32_t all = (1u << bands) - 1;
    for (uint32_t painted : {all, 0b11u, all & ~1u, 0b100u, 0u, all & ~0b100u}) {
      SCOPED_TRACE(::testing::Message() << "bands " << painted);
      const IntRect fromRuns = LookCache::coreOf(runs, box, painted);
      EXPECT_EQ(fromRuns, LookCache::coreOf(raster.get(), box, painted));
      if (l == &holed && painted == all) {
        EXPECT_GT(fromRuns.width, 0) << "the card has a core";
      }
    }
  }
}

}  // namespace
}  // namespace dressup::render

// What tells one cached raster from another: the look itself, not where it lives.

#include <gtest/gtest.h>

#include "engine/render/look_cache.h"
#include "tests/display/looks.h"

namespace dressup::render {
namespace {

using display::fixture::look;
using display::fixture::rect;

TEST(LookKeyTest, LookInAnotherOnesPlaceIsANewLook) {
  display::Look l = look({rect(0, 0, 10, 10, {255, 0, 0, 255})});
  const auto red = place(&l, {}, {});
  l = look({rect(0, 0, 10, 10, {0, 0, 255, 255})});  // same address, as many shapes
  const auto blue = place(&l, {}, {});
  ASSERT_TRUE(red && blue);
  EXPECT_FALSE(red->key == blue->key);
  EXPECT_TRUE(place(&l, {}, {})->key == blue->key);
}

}  // namespace
}  // namespace dressup::render

// Runs of pixels give back exactly the pixels they were made of, for any part of them.

#include "engine/render/pixel_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace dressup::render {
namespace {

constexpr int kWidth = 40, kHeight = 6, kStride = kWidth * 4;

// Rows of long runs, one of single pixels and one of a single colour.
std::vector<uint32_t> sourcePixels() {
  std::vector<uint32_t> p(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      p[y * kWidth + x] = y == 2   ? 0xff000000u | static_cast<uint32_t>(x * 977)
                          : y == 4 ? 0xff336699u
                                   : 0xff000000u | static_cast<uint32_t>((x / 7 + y) * 0x10203);
  return p;
}

const uint8_t* bytes(const std::vector<uint32_t>& p) {
  return reinterpret_cast<const uint8_t*>(p.data());
}

TEST(PixelRunsTest, FillsAnyPartWithThePixelsItWasMadeOf) {
  const std::vector<uint32_t> source = sourcePixels();
  const IntRect rect{3, 1, 30, 5};  // a part of the source
  auto runs = PixelRuns::encode(bytes(source), kStride, rect, 1u << 20);
  ASSERT_TRUE(runs.has_value());
  EXPECT_LT(runs->bytes(), static_cast<size_t>(rect.width) * rect.height * 4);
  // Placed at (5, 2) in a larger image; parts in the image's pixels.
  constexpr int kX = 5, kY = 2, kTargetWidth = 48, kTargetHeight = 10;
  const IntRect parts[] = {{kX, kY, 30, 5},     {kX + 6, kY + 1, 1, 1},
                           {kX + 7, kY, 9, 5},  {kX + 29, kY + 4, 1, 1},
                           {kX, kY + 1, 30, 2}, {kX + 13, kY + 2, 17, 3}};
  for (const IntRect& part : parts) {
    std::vector<uint32_t> target(kTargetWidth * kTargetHeight, 0x12345678u);
    runs->fill(reinterpret_cast<uint8_t*>(target.data()), kTargetWidth * 4, kX, kY, part);
    for (int y = 0; y < kTargetHeight; ++y)
      for (int x = 0; x < kTargetWidth; ++x) {
        const bool inside =
            x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height;
        const uint32_t want =
            inside ? source[(y - kY + rect.y) * kWidth + (x - kX + rect.x)] : 0x12345678u;
        ASSERT_EQ(target[y * kTargetWidth + x], want)
            << "at " << x << "," << y << " filling " << part.x << "," << part.y << " " << part.width
            << "x" << part.height;
      }
  }
}

TEST(PixelRunsTest, RefusesPixelsThatVaryTooMuch) {
  const std::vector<uint32_t> source = sourcePixels();
  // Row 2 changes at every pixel: its runs take more than its pixels.
  EXPECT_FALSE(PixelRuns::encode(bytes(source), kStride, {0, 2, kWidth, 1}, kWidth * 4));
  EXPECT_TRUE(PixelRuns::encode(bytes(source), kStride, {0, 4, kWidth, 1}, kWidth * 4));
  EXPECT_FALSE(PixelRuns::encode(bytes(source), kStride, {0, 0, 0, 3}, 1u << 20));
}

}  // namespace
}  // namespace dressup::render

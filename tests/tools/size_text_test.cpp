/*
 * Checks both overloads of parseSizeText against texts that must parse and texts that must be
 * refused. The type of the limit picks the overload: the int tests pass 16384, the float tests the
 * largest float.
 */
#include "tools/common/size_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace dressup::tools {
namespace {

TEST(SizeText, WholeNumbers) {
  struct Case {
    std::string_view text;
    bool good;
    int width, height;
  };
  const Case cases[] = {
      {"800x664", true, 800, 664},
      {"1x1", true, 1, 1},
      {"16384x16384", true, 16384, 16384},  // the limit itself
      {"16385x10", false, 0, 0},
      {"10x16385", false, 0, 0},
      {"12", false, 0, 0},
      {"0x10", false, 0, 0},
      {"10x0", false, 0, 0},
      {"-5x10", false, 0, 0},
      {"+5x10", false, 0, 0},
      {" 5x10", false, 0, 0},
      {"5x10 ", false, 0, 0},
      {"5X10", false, 0, 0},
      {"5x", false, 0, 0},
      {"x5", false, 0, 0},
      {"5x5x5", false, 0, 0},
      {"1.5x2", false, 0, 0},
      {"010x10", true, 10, 10},  // decimal, never octal
      {"99999999999x1", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto size = parseSizeText(c.text, 16384);
    // Stops at the first wrong verdict and prints its text.
    ASSERT_EQ(size.has_value(), c.good) << c.text;
    if (size) {
      EXPECT_EQ(size->width, c.width) << c.text;
      EXPECT_EQ(size->height, c.height) << c.text;
    }
  }
}

TEST(SizeText, Fractions) {
  const float max = std::numeric_limits<float>::max();
  const auto stage = parseSizeText("800.5x600", max);
  ASSERT_TRUE(stage);
  EXPECT_FLOAT_EQ(stage->width, 800.5f);
  EXPECT_FLOAT_EQ(stage->height, 600.0f);
  // "0x600" is a width of 0 and a height of 600, not a hexadecimal number. 1e40 is beyond the
  // largest float, about 3.4e38, so the conversion itself fails.
  for (std::string_view bad : {"infx600", "800xnan", "0x600", "-1x600", "800x", "1e40x1"})
    EXPECT_FALSE(parseSizeText(bad, max)) << bad;
}

}  // namespace
}  // namespace dressup::tools

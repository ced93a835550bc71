/*
 * Checks which font file FontSet picks for a family list and weight, how wide it lays out a text,
 * and that a missing font or glyph comes back as an error instead of a value.
 */
#include <gtest/gtest.h>

#include "tools/pack/text.h"

namespace dressup::pack {
namespace {

TEST(Fonts, PickTheFaceByWeightAndFallBackToTheBundledFamily) {
  FontSet fonts(PACK_FONTS);
  struct Case {
    std::vector<std::string> families;
    int weight;
    const char* file;
  } cases[] = {
      {{"Quicksand"}, 400, "Quicksand-Regular.ttf"},
      {{"quicksand"}, 700, "Quicksand-Bold.ttf"},
      {{"Quicksand"}, 550, "Quicksand-Bold.ttf"},     // as near to both faces: the heavier
      {{"Quicksand"}, 500, "Quicksand-Regular.ttf"},  // nearer Regular, though past the middle
      {{"Quicksand"}, 600, "Quicksand-Bold.ttf"},
      {{"Quicksand"}, 100, "Quicksand-Regular.ttf"},  // lighter than any face: the lightest
      {{"Comic Sans", "sans-serif"}, 900, "Quicksand-Bold.ttf"},
      {{}, 400, "Quicksand-Regular.ttf"},
  };
  // The nearest weight wins: 500 is 100 from Regular's 400 but 200 from Bold's 700, while 550 is
  // 150 from both.
  for (const Case& c : cases)
    EXPECT_EQ(fonts.pick(c.families, c.weight).filename(), c.file) << c.weight;
}

TEST(Fonts, KernsPairs) {
  FontSet fonts(PACK_FONTS);
  auto width = [&](const char* s) {
    return fonts.layout(s, {"Quicksand"}, 700, 100).value->advance;
  };
  // At size 100 the pair must close up by more than 1, well beyond rounding; HH is the control,
  // with no kerning.
  EXPECT_LT(width("AV"), width("A") + width("V") - 1);
  EXPECT_NEAR(width("HH"), 2 * width("H"), 1e-9);
}

TEST(Fonts, MissingFontsAndGlyphsAreErrors) {
  // Constructing the set on a missing folder is allowed; the error comes from layout.
  FontSet none("/nonexistent");
  auto r = none.layout("Hi", {}, 400, 10);
  EXPECT_FALSE(r.value);
  EXPECT_NE(r.error.find("no font"), std::string::npos) << r.error;

  FontSet fonts(PACK_FONTS);
  auto glyph = fonts.layout("a\xe2\x98\x83", {}, 400, 10);  // U+2603, a snowman
  EXPECT_FALSE(glyph.value);
  EXPECT_NE(glyph.error.find("U+2603"), std::string::npos) << glyph.error;
}

}  // namespace
}  // namespace dressup::pack

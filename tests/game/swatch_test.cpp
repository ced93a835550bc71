#include <cstdio>
#include <map>

#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

// The reference layer takes the offsets; the other targets take its whole transform.
std::vector<Change> tints(const char* reference, std::vector<const char*> others, Offsets o,
                          std::vector<const char*> shownLayers = {}) {
  // For hair_color_30, bang gets the offsets {200, -10, 50} on its own multipliers, while hair and
  // eyebrows get the same offsets on bang's multipliers.
  std::vector<Change> changes = {tinted(reference, o)};
  for (const char* other : others) changes.push_back(tinted(other, o, reference));
  for (const char* layer : shownLayers) changes.push_back(shown(layer));
  return changes;
}

// The tab goes with the control because a swatch can be pressed only while its group shows.
struct SwatchCase {
  const char* tab;
  const char* control;
  std::vector<Change> changes;
};

// From the swatch tables: the first and the last swatch of every family and the rows that stand
// out (colour 2 leaves the eyebrows, negative offsets, offsets up to 255).
const std::vector<SwatchCase> kSwatches = {
    {"hair_bt", "hair_color_01", tints("bang", {"hair", "eyebrows"}, {0, 0, 0})},
    {"hair_bt", "hair_color_02", tints("bang", {"hair"}, {100, 100, 100})},
    {"hair_bt", "hair_color_30", tints("bang", {"hair", "eyebrows"}, {200, -10, 50})},
    {"hair_bt", "hair_color_32", tints("bang", {"hair", "eyebrows"}, {200, 100, 150})},
    {"hl_bt", "hl_color_01", tints("bang_hl", {"hair_hl"}, {0, 0, 0}, {"bang_hl", "hair_hl"})},
    {"hl_bt", "hl_color_03",
     tints("bang_hl", {"hair_hl"}, {255, 255, 153}, {"bang_hl", "hair_hl"})},
    {"hl_bt", "hl_color_17", tints("bang_hl", {"hair_hl"}, {50, 100, 120}, {"bang_hl", "hair_hl"})},
    {"eye_bt", "eye_color_01", tints("eyes/eye01", {"eyes/eye02"}, {0, 0, 0})},
    {"eye_bt", "eye_color_09", tints("eyes/eye01", {"eyes/eye02"}, {180, 70, 110})},
    {"eyeshadow_bt", "eyeshadow01",
     tints("eyes/eyeshadow01", {"eyes/eyeshadow02"}, {0, 0, 0},
           {"eyes/eyeshadow01", "eyes/eyeshadow02"})},
    {"eyeshadow_bt", "eyeshadow09",
     tints("eyes/eyeshadow01", {"eyes/eyeshadow02"}, {70, 0, 70},
           {"eyes/eyeshadow01", "eyes/eyeshadow02"})},
    {"extra_bt", "c_button01_bt",
     tints("extra01", {"extra02", "extra03", "extra04", "extra05", "extra06"}, {0, 0, 0})},
    {"extra_bt", "c_button06_bt",
     tints("extra01", {"extra02", "extra03", "extra04", "extra05", "extra06"}, {100, 0, -100})},
    {"skintone_bt", "skin01", tints("head", {"body"}, {240, 200, 185})},
    {"skintone_bt", "skin07", tints("head", {"body"}, {255, 180, 180})},
};

// Starts on the dressing screen with the hair group open, which is why the hair swatches below are
// pressed without a tab first.
class SwatchTest : public GameTest {
 protected:
  void SetUp() override { startDressing(); }
};

// Each swatch on a doll whose layers all carry different transforms: its targets take the
// reference layer's multipliers and alpha offset with the row's offsets, the family's layers
// show, and nothing else changes.
TEST_F(SwatchTest, EachSwatchWritesItsRow) {
  for (const SwatchCase& c : kSwatches) {
    SCOPED_TRACE(c.control);
    ok(std::string("press main_menu/") + c.tab);
    // Marking comes after the tab press and is repeated for each row, so the tints of the last row
    // can't pass for those of this one.
    markDoll();
    DollLook expected = changed(dollLook(), c.changes);
    ok(std::string("press main_menu/") + c.control);
    EXPECT_EQ(dollLook(), expected) << differences(dollLook(), expected);
    // Offsets replace the old ones and don't add up: a sum would turn hair_color_02's 100 into 200
    // here.
    ok(std::string("press main_menu/") + c.control);  // twice is once
    EXPECT_EQ(dollLook(), expected) << differences(dollLook(), expected);
  }
}

// Every row of every tinting family, against the table: the row's targets take the reference's
// transform with the row's offsets, the rest of the family's targets keep theirs, its layers
// show.
TEST_F(SwatchTest, EveryRowOfTheTableWritesItsTargets) {
  namespace facts = game::facts;
  for (const facts::SwatchFamily* family : facts::kSwatchFamilies) {
    if (family->kind == facts::SwatchKind::LipStyle) continue;
    ok("press main_menu/" + std::string(family->tab) + "_bt");
    for (int n = 1; n <= family->count(); ++n) {
      const std::string control = numbered(family->controlPrefix, n, family->controlSuffix);
      SCOPED_TRACE(control);
      const facts::SwatchRow& row = family->rows[size_t(n - 1)];
      markDoll();
      const display::ColorTransform reference = layer(family->reference).colorTransform();
      DollLook before = dollLook();
      ok("press main_menu/" + control);
      for (size_t i = 0; i < family->targets.size(); ++i) {
        const std::string target(family->targets[i]);
        display::ColorTransform ct = layer(target).colorTransform();
        if (i < family->targetsOf(row)) {
          EXPECT_EQ(offsets(ct), offsets(row.tint)) << target;
          EXPECT_EQ(ct.rm, reference.rm) << target;
          EXPECT_EQ(ct.ao, reference.ao) << target;
        } else {
          EXPECT_EQ(ct, before[target].ct) << target;
        }
      }
      for (std::string_view shownLayer : family->shown)
        EXPECT_TRUE(layer(shownLayer).visible()) << shownLayer;
    }
  }
}

TEST_F(SwatchTest, LipStylesSetLipsAndTeethAndKeepTheLipColour) {
  ok("press main_menu/lips_bt");
  ok("press scenario/body/lips");  // the lips carry the default lip colour now
  // In this order each number differs from the one before, so every press after the first has to
  // change the states.
  for (int n : {3, 5, 1, 4, 2}) {
    std::string control = numbered("lips", n);
    auto before = dollLook();
    ok("press main_menu/" + control);
    // A copy with the two states replaced still holds the old tints, so the comparison also covers
    // the lip colour.
    auto expected = before;
    expected["lips"].state = n;
    expected["teeth"].state = n;
    EXPECT_EQ(dollLook(), expected) << control;
    EXPECT_EQ(offsets(layer("lips").colorTransform()), (Offsets{255, 150, 150}));
  }
}

TEST_F(SwatchTest, HighlightsComeAndGoInTheirColour) {
  ok("press main_menu/hl_bt");
  ok("press main_menu/hl_color_04");
  auto colour = layer("bang_hl").colorTransform();
  ok("press main_menu/delete_hl_bt");
  EXPECT_FALSE(layer("bang_hl").visible());
  EXPECT_FALSE(layer("hair_hl").visible());
  ok("press main_menu/add_hl_bt");
  EXPECT_TRUE(layer("bang_hl").visible());
  EXPECT_TRUE(layer("hair_hl").visible());
  EXPECT_EQ(layer("bang_hl").colorTransform(), colour);
  EXPECT_EQ(layer("hair_hl").colorTransform(), colour);
  ok("press main_menu/delete_hl_bt");
  ok("press main_menu/hl_color_11");  // a colour while removed shows them in it
  EXPECT_TRUE(layer("hair_hl").visible());
  EXPECT_EQ(offsets(layer("hair_hl").colorTransform()), (Offsets{255, 255, 255}));
}

TEST_F(SwatchTest, HairColourTwoLeavesTheEyebrows) {
  // Colour 5 gives the eyebrows {50, 0, 0}, a value of its own by which the last check can tell
  // that colour 2 left them alone.
  ok("press main_menu/hair_color_05");
  ok("press main_menu/hair_color_02");
  EXPECT_EQ(offsets(layer("bang").colorTransform()), (Offsets{100, 100, 100}));
  EXPECT_EQ(offsets(layer("hair").colorTransform()), (Offsets{100, 100, 100}));
  EXPECT_EQ(offsets(layer("eyebrows").colorTransform()), (Offsets{50, 0, 0}));
}

// The families that the table gives the hand (the lip and skin views) show it; the eyeshadow
// views, which it does not, show none (buttons show it of their own).
TEST_F(SwatchTest, HandCursorsAsTheTableSays) {
  namespace facts = game::facts;
  for (const facts::SwatchFamily* family : facts::kSwatchFamilies) {
    if (!family->handCursor) continue;
    for (int n = 1; n <= family->count(); ++n) {
      std::string control = numbered(family->controlPrefix, n, family->controlSuffix);
      EXPECT_TRUE(view("main_menu/" + control).handCursor()) << control;
    }
  }
  EXPECT_FALSE(facts::kEyeshadows.handCursor);
  for (int n = 1; n <= facts::kEyeshadows.count(); ++n)
    EXPECT_FALSE(view("main_menu/" + numbered("eyeshadow", n)).handCursor());
}

TEST_F(SwatchTest, HandlerNamesFollowTheControls) {
  struct Name {
    const char* control;
    const char* handler;
  };
  // No single rule leads from control to handler: lips05 gains a digit in lips005, c_button06_bt
  // loses its underscores and ending. So each pair is spelled out.
  for (Name n :
       {Name{"hair_color_07", "haircolor_07"}, Name{"hl_color_07", "haircolorhl_07"},
        Name{"eye_color_07", "eyecolor_07"}, Name{"eyeshadow07", "eyeshadow_07"},
        Name{"c_button06_bt", "cbutton06"}, Name{"lips05", "lips005"}, Name{"skin07", "skin007"},
        Name{"add_hl_bt", "addhl_bt"}, Name{"delete_hl_bt", "deletehl_bt"},
        Name{"hair_bt", "hairbt"}, Name{"skintone_bt", "skintonebt"}}) {
    display::ViewRef v = view(std::string("main_menu/") + n.control);
    EXPECT_TRUE(v.hasHandler(display::events::kPress, n.handler)) << n.control;
    EXPECT_EQ(v.handlerCount(display::events::kPress), 1u) << n.control;
  }
}

TEST_F(SwatchTest, AHiddenSwatchAppliesNothing) {
  // The eye swatches share the group area with the hair group that shows now.
  ok("press main_menu/eye_bt");
  // The point has to be taken while the eye group shows; it is used below after the group is
  // hidden.
  auto p = session().pointOn(view("main_menu/eye_color_02"));
  ASSERT_TRUE(p);
  ok("press main_menu/hair_bt");
  auto before = dollLook();
  EXPECT_EQ(one("press main_menu/eye_color_02"), "error: covered");
  // The press command refuses a covered view, so raw pointer events go to the same point instead.
  session().loop().pointerDown(*p);
  session().loop().pointerUp(*p);
  // Compares eye01 alone, since a hair swatch at that point may take the press and tint the hair.
  EXPECT_EQ(dollLook()["eyes/eye01"], before["eyes/eye01"]);
}

}  // namespace
}  // namespace dressup::testing

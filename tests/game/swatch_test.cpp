#include <cstdio>
#include <map>

#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

struct Family {
  const char* name;
  const char* tab;
  const char* control;  // control prefix
  const char* suffix;
  const char* reference;
  std::vector<const char*> targets;
  std::vector<Offsets> colours;
};

const std::vector<Family> kFamilies = {
    {"hair",
     "hair_bt",
     "hair_color_",
     "",
     "bang",
     {"bang", "hair", "eyebrows"},
     {{0, 0, 0},      {100, 100, 100}, {150, 150, 150}, {200, 200, 200}, {50, 0, 0},
      {100, 0, 0},    {150, 0, 0},     {200, 0, 0},     {100, 50, 0},    {150, 50, 0},
      {200, 100, 0},  {200, 150, 0},   {200, 150, 100}, {225, 175, 100}, {200, 50, 0},
      {200, 50, 50},  {0, 0, 50},      {0, 50, 100},    {0, 100, 150},   {0, 150, 200},
      {0, 50, 0},     {0, 100, 50},    {0, 150, 100},   {50, 0, 50},     {50, 0, 100},
      {100, 0, 100},  {150, 0, 100},   {200, 0, 150},   {200, 0, 200},   {200, -10, 50},
      {200, 50, 100}, {200, 100, 150}}},
    {"highlight",
     "hl_bt",
     "hl_color_",
     "",
     "bang_hl",
     {"bang_hl", "hair_hl"},
     {{0, 0, 0},
      {0, 0, 150},
      {255, 255, 153},
      {255, 102, 0},
      {50, 0, 50},
      {150, 0, 0},
      {120, 160, 30},
      {100, 100, 140},
      {200, 40, 100},
      {200, 100, 0},
      {255, 255, 255},
      {255, 150, 75},
      {0, 100, 200},
      {120, 0, 90},
      {255, 120, 150},
      {255, 90, 90},
      {50, 100, 120}}},
    {"eye",
     "eye_bt",
     "eye_color_",
     "",
     "eyes/eye01",
     {"eyes/eye01", "eyes/eye02"},
     {{0, 0, 0},
      {100, 0, 80},
      {0, 100, 70},
      {120, 150, 200},
      {100, 40, 0},
      {130, 0, 0},
      {125, 150, 0},
      {0, 50, 100},
      {180, 70, 110}}},
    {"eyeshadow",
     "eyeshadow_bt",
     "eyeshadow",
     "",
     "eyes/eyeshadow01",
     {"eyes/eyeshadow01", "eyes/eyeshadow02"},
     {{0, 0, 0},
      {200, 120, 30},
      {200, 0, 0},
      {0, 50, 0},
      {100, 150, 200},
      {200, 50, 100},
      {100, 0, 0},
      {200, 200, 255},
      {70, 0, 70}}},
    {"accessory",
     "extra_bt",
     "c_button",
     "_bt",
     "extra01",
     {"extra01", "extra02", "extra03", "extra04", "extra05", "extra06"},
     {{0, 0, 0}, {100, 0, 0}, {0, 50, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, -100}}},
    {"skin",
     "skintone_bt",
     "skin",
     "",
     "head",
     {"head", "body"},
     {{240, 200, 185},
      {240, 190, 170},
      {255, 170, 130},
      {230, 150, 100},
      {170, 120, 90},
      {170, 70, 30},
      {255, 180, 180}}},
};

class SwatchTest : public GameTest {
 protected:
  void SetUp() override { startDressing(); }
  void markDoll() {
    for (size_t i = 0; i < kDollLayers.size(); ++i)
      layer(kDollLayers[i]).setColorTransform(marker(int(i)));
  }
  std::map<std::string, LayerLook> look() {
    std::map<std::string, LayerLook> out;
    for (const std::string& l : kDollLayers)
      out[l] = {layer(l).state(), layer(l).visible(), layer(l).colorTransform()};
    return out;
  }
};

// Each swatch writes its colour with the reference layer's multipliers and alpha offset to its
// targets, in a doll whose layers all carry different transforms; nothing else changes (but the
// layers that the family shows).
TEST_F(SwatchTest, EveryTintSwatchWritesItsRow) {
  for (const Family& f : kFamilies) {
    ok(std::string("press main_menu/") + f.tab);
    for (size_t k = 0; k < f.colours.size(); ++k) {
      int n = int(k) + 1;
      std::string control = numbered(f.control, n, f.suffix);
      SCOPED_TRACE(control);
      markDoll();
      auto expected = look();
      display::ColorTransform written = expected[f.reference].ct;
      written.ro = f.colours[k].r;
      written.go = f.colours[k].g;
      written.bo = f.colours[k].b;
      size_t targets = f.targets.size();
      if (std::string_view(f.name) == "hair" && n == 2) targets = 2;  // colour 2 leaves eyebrows
      for (size_t t = 0; t < targets; ++t) expected[f.targets[t]].ct = written;
      if (std::string_view(f.name) == "highlight")
        expected["bang_hl"].visible = expected["hair_hl"].visible = true;
      if (std::string_view(f.name) == "eyeshadow")
        expected["eyes/eyeshadow01"].visible = expected["eyes/eyeshadow02"].visible = true;
      ok("press main_menu/" + control);
      EXPECT_EQ(look(), expected);
      ok("press main_menu/" + control);  // twice is once
      EXPECT_EQ(look(), expected);
    }
  }
}

TEST_F(SwatchTest, LipStylesSetLipsAndTeethAndKeepTheLipColour) {
  ok("press main_menu/lips_bt");
  ok("press scenario/body/lips");  // the lips carry the default lip colour now
  for (int n : {3, 5, 1, 4, 2}) {
    std::string control = numbered("lips", n);
    auto before = look();
    ok("press main_menu/" + control);
    auto expected = before;
    expected["lips"].state = n;
    expected["teeth"].state = n;
    EXPECT_EQ(look(), expected) << control;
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
  ok("press main_menu/hair_color_05");
  ok("press main_menu/hair_color_02");
  EXPECT_EQ(offsets(layer("bang").colorTransform()), (Offsets{100, 100, 100}));
  EXPECT_EQ(offsets(layer("hair").colorTransform()), (Offsets{100, 100, 100}));
  EXPECT_EQ(offsets(layer("eyebrows").colorTransform()), (Offsets{50, 0, 0}));
}

TEST_F(SwatchTest, HandCursorsOnLipAndSkinViewsOnly) {
  for (int n = 1; n <= 5; ++n) EXPECT_TRUE(view("main_menu/" + numbered("lips", n)).handCursor());
  for (int n = 1; n <= 7; ++n) EXPECT_TRUE(view("main_menu/" + numbered("skin", n)).handCursor());
  for (int n = 1; n <= 9; ++n)
    EXPECT_FALSE(view("main_menu/" + numbered("eyeshadow", n)).handCursor());
}

TEST_F(SwatchTest, HandlerNamesFollowTheControls) {
  struct Name {
    const char* control;
    const char* handler;
  };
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
  auto p = session().pointOn(view("main_menu/eye_color_02"));
  ASSERT_TRUE(p);
  ok("press main_menu/hair_bt");
  auto before = look();
  EXPECT_EQ(one("press main_menu/eye_color_02"), "error: covered");
  session().loop().pointerDown(*p);
  session().loop().pointerUp(*p);
  EXPECT_EQ(look()["eyes/eye01"], before["eyes/eye01"]);
}

}  // namespace
}  // namespace dressup::testing

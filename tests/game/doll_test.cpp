/*
 * Checks how the doll's layers react to presses, and what they look like before one. The main test
 * dresses the doll by commands, records the look of its layers, presses one layer, and compares
 * the new look with the old one plus a listed set of changes. The remaining tests compare the
 * starting states and colours with fixed values and with the art package, and try presses on empty
 * layers and on other screens.
 */
#include <map>

#include "engine/content/loader.h"
#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

// The doll of the press rows, dressed through the wardrobe and then marked: hair colour 5,
// highlights in colour 4 and shown, hairstyle 3 with fringe 4, mouth 3, top 12, bottoms 8, shoes 9,
// socks 4, and accessory 1 worn in accessory colour 2.
const char* const kDressing[] = {"press main_menu/hair_color_05",
                                 "press main_menu/hl_bt",
                                 "press main_menu/hl_color_04",
                                 "press main_menu/hair_bt",
                                 "drop hair03",
                                 "drop bang04",
                                 "press main_menu/lips_bt",
                                 "press main_menu/lips03",
                                 "press main_menu/tops_bt",
                                 "drop tops12",
                                 "press main_menu/bottoms_bt",
                                 "drop bottoms08",
                                 "press main_menu/shoes_bt",
                                 "drop shoes09",
                                 "press main_menu/socks_bt",
                                 "drop socks04",
                                 "press main_menu/extra_bt",
                                 "drop extra01",
                                 "press main_menu/c_button02_bt"};

// One row of the press test. A layer whose state or tint changes without being listed in changes
// makes the row fail.
struct PressCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* name;
  std::vector<std::string> first;  // run before the look is taken
  std::string press;
  std::vector<Change> changes;
  // GoogleTest finds this by argument lookup and prints the short name in place of the raw bytes.
  friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
};

// The defaults that the handlers bring back, from the game's facts.
const Offsets hairColour = offsets(game::facts::kHairDefault.tint);
const Offsets eyeColour = offsets(game::facts::kEyeDefault.tint);
const Offsets skinColour = offsets(game::facts::kSkinDefault.tint);
const Offsets lipColour = offsets(game::facts::kLipDefault.tint);
const Offsets cleared = offsets(game::facts::kClearedGarmentDefault.tint);

// Has to stay below the colour constants: within one source file, such objects are initialised
// from top to bottom. State 100 is what a garment or an accessory shows once it is taken off. The
// socks row takes the shoes off first, before the look is recorded, so the shoes are not among its
// changes.
const std::vector<PressCase> kPressCases = {
    {"bang",
     {},
     "bang",
     {shows("bang", 1), shows("bang_hl", 1), shows("hair", 1), shows("hair_hl", 1),
      tinted("bang", hairColour), tinted("hair", hairColour, "bang")}},
    {"hair",
     {},
     "hair",
     {shows("bang", 1), shows("bang_hl", 1), shows("hair", 1), shows("hair_hl", 1),
      tinted("bang", hairColour), tinted("hair", hairColour, "bang")}},
    {"eye02",
     {},
     "eyes/eye02",
     {tinted("eyes/eye01", eyeColour), tinted("eyes/eye02", eyeColour, "eyes/eye01")}},
    {"tops", {}, "tops", {shows("tops", 100), tinted("tops", cleared)}},
    {"lips", {}, "lips", {shows("lips", 1), tinted("lips", lipColour)}},
    {"bottoms", {}, "bottoms", {shows("bottoms", 100), tinted("bottoms", cleared)}},
    {"shoes", {}, "shoes", {shows("shoes", 100), tinted("shoes", cleared)}},
    {"socks",
     {"press scenario/body/shoes"},
     "socks",
     {shows("socks", 100), tinted("socks", cleared)}},
    {"body", {}, "body", {tinted("head", skinColour), tinted("body", skinColour, "head")}},
    {"extra01", {}, "extra01", {shows("extra01", 100)}},
};

class DollPressTest : public GameTest, public ::testing::WithParamInterface<PressCase> {
 protected:
  void dress() {
    for (std::string_view step : kDressing) {
      if (step.starts_with("drop ")) {
        // Cuts off the five characters of "drop ", so "drop tops12" drops "tops12". Other steps
        // are sent as they stand.
        dropOnDoll(step.substr(5));
      } else {
        ok(step);
      }
    }
    // Makes sure that the dressing worked, since a press on an undressed doll would prove little.
    // A state is not the item's number: tops12 leaves the tops at state 3 and bottoms08 leaves the
    // bottoms at 2. The one press on lips03 sets the lips and the teeth together.
    for (auto [path, state] : {std::pair{"hair", 3},
                               {"bang", 4},
                               {"lips", 3},
                               {"teeth", 3},
                               {"tops", 3},
                               {"bottoms", 2},
                               {"shoes", 2},
                               {"socks", 1},
                               {"extra01", 1}})
      EXPECT_EQ(layer(path).state(), state) << path;
    EXPECT_TRUE(layer("hair_hl").visible());
    EXPECT_EQ(offsets(layer("eyebrows").colorTransform()), (Offsets{50, 0, 0}));
    EXPECT_EQ(offsets(layer("extra01").colorTransform()), (Offsets{100, 0, 0}));
    // Comes last, so the checks above see only what the dressing did.
    markDoll();
  }
};

// A press on each handled layer of a dressed doll: exactly the row's states and tints change (the
// highlights stay shown, the eyebrows and the teeth keep theirs, an accessory its colour).
TEST_P(DollPressTest, ChangesExactlyItsRow) {
  const PressCase& c = GetParam();
  startDressing();
  dress();
  for (const std::string& step : c.first) ok(step);
  // The expected look is the one just before the press with the row's changes laid over it, so
  // layers that the row leaves out must stay exactly as they were.
  DollLook expected = changed(dollLook(), c.changes);
  ok("press scenario/body/" + c.press);
  DollLook after = dollLook();
  EXPECT_EQ(after, expected) << differences(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Handlers, DollPressTest, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, DollStartsInItsFirstLook) {
  start();
  for (auto name :
       {"tops", "bottoms", "shoes", "lips", "teeth", "hair", "bang", "hair_hl", "bang_hl"})
    EXPECT_EQ(layer(name).state(), 1) << name;
  // The socks are the one garment that starts empty, like the six accessories.
  EXPECT_EQ(layer("socks").state(), 100);
  for (auto name : {"extra01", "extra02", "extra03", "extra04", "extra05", "extra06"})
    EXPECT_EQ(layer(name).state(), 100) << name;
  // Visibility is separate from the state: the highlights stand at state 1 and are still hidden.
  for (auto name : {"hair_hl", "bang_hl", "hit"}) EXPECT_FALSE(layer(name).visible()) << name;
  for (auto name : {"bang", "hair", "eyes", "tops", "lips", "bottoms", "shoes", "socks", "body",
                    "extra01", "extra06"})
    EXPECT_TRUE(layer(name).handCursor()) << name;
  for (auto name : {"eyebrows", "head", "nose", "teeth", "hit", "hair_hl"})
    EXPECT_EQ(layer(name).handlerCount(display::events::kPress), 0u) << name;
  // The doll is no target itself; its layers are.
  EXPECT_FALSE(doll().pointerTarget());
  EXPECT_TRUE(layer("tops").pointerTarget());
}

TEST_F(GameTest, DollStartsInTheArtsColours) {
  start();
  auto appli = content::readPackageFile(appliPak());
  ASSERT_TRUE(appli) << appli.error;
  // The outer package holds the scene as a block of bytes that is itself a package, so it is
  // parsed a second time.
  auto scene = content::parsePackage(appli.library->bytes.at("hulk_content"));
  ASSERT_TRUE(scene) << scene.error;
  const display::Library& lib = *scene.library;
  // Returns null when no symbol has the class. The pointer leads into lib, so it is good only
  // while scene lives.
  auto symbolOf = [&](std::string_view className) -> const display::Symbol* {
    for (const display::Symbol& s : lib.symbols)
      if (s.className == className) return &s;
    return nullptr;
  };
  const display::Symbol* body = symbolOf("body_mc_3");
  ASSERT_TRUE(body);
  std::map<std::string, display::ColorTransform> art;
  // The colours come from the placements in the body's first state, which is the one a new view
  // enters.
  for (const display::Placement& p : body->states[0].children) {
    art[p.name] = p.color;
    // The eyes hold layers of their own. These are stored one level down as "eyes/" plus the name,
    // to match the paths in kDollLayers.
    if (p.name != "eyes") continue;
    for (const display::Placement& inner : lib.symbols[p.symbol].states[0].children)
      art["eyes/" + inner.name] = inner.color;
  }
  for (const std::string& path : kDollLayers) {
    // Must come before art[path], which would insert a default colour for an unknown layer and
    // compare against that.
    ASSERT_TRUE(art.count(path)) << path;
    EXPECT_EQ(layer(path).colorTransform(), art[path]) << path;
  }
}

TEST_F(GameTest, AnEmptyGarmentTakesNoPress) {
  startDressing();
  // The first press takes the top off. The second finds nothing to hit and is refused, and so is a
  // press on the socks, which were empty from the start.
  ok("press scenario/body/tops");
  EXPECT_EQ(layer("tops").state(), 100);
  EXPECT_EQ(one("press scenario/body/tops"), "error: covered");
  EXPECT_EQ(one("press scenario/body/socks"), "error: covered");
}

TEST_F(GameTest, HandlersWorkOnEveryScreen) {
  start();  // the intro, at zoom 2
  ok("press scenario/body/lips");
  ok("press play_button/play_bt");
  ok("press other_menu/done_bt");  // the result screen
  ok("press scenario/body/shoes");
  // State 100 shows that the press took the shoes off on the result screen too, and was not merely
  // accepted.
  EXPECT_EQ(layer("shoes").state(), 100);
}

}  // namespace
}  // namespace dressup::testing

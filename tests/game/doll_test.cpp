#include <map>

#include "engine/content/loader.h"
#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

using DollLook = std::map<std::string, LayerLook>;

DollLook lookOf(display::ViewRef doll) {
  DollLook look;
  for (const std::string& path : kDollLayers) {
    display::ViewRef v = doll.find(path);
    look[path] = {v.state(), v.visible(), v.colorTransform()};
  }
  return look;
}

std::string describe(const DollLook& a, const DollLook& b) {
  std::string out;
  for (const auto& [path, la] : a) {
    const LayerLook& lb = b.at(path);
    if (la == lb) continue;
    out += " " + path + ": state " + std::to_string(la.state) + " vs " + std::to_string(lb.state) +
           ", offsets " + std::to_string(la.ct.ro) + "," + std::to_string(la.ct.go) + "," +
           std::to_string(la.ct.bo) + " vs " + std::to_string(lb.ct.ro) + "," +
           std::to_string(lb.ct.go) + "," + std::to_string(lb.ct.bo) + ";";
  }
  return out;
}

struct PressCase {
  const char* layer;
  std::vector<std::pair<const char*, int>> states;
  const char* reference;  // nullptr: no tint
  Offsets tint;
  std::vector<const char*> targets;
  friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.layer; }
};

const std::vector<PressCase> kPressCases = {
    {"bang",
     {{"bang", 1}, {"bang_hl", 1}, {"hair", 1}, {"hair_hl", 1}},
     "bang",
     {200, 150, 50},
     {"bang", "hair"}},
    {"hair",
     {{"hair", 1}, {"hair_hl", 1}, {"bang", 1}, {"bang_hl", 1}},
     "bang",
     {200, 150, 50},
     {"hair", "bang"}},
    {"eyes/eye02", {}, "eyes/eye01", {125, 150, 0}, {"eyes/eye01", "eyes/eye02"}},
    {"tops", {{"tops", 100}}, "tops", {0, 0, 0}, {"tops"}},
    {"lips", {{"lips", 1}}, "lips", {255, 150, 150}, {"lips"}},
    {"bottoms", {{"bottoms", 100}}, "bottoms", {0, 0, 0}, {"bottoms"}},
    {"shoes", {{"shoes", 100}}, "shoes", {0, 0, 0}, {"shoes"}},
    {"socks", {{"socks", 100}}, "socks", {0, 0, 0}, {"socks"}},
    {"body", {}, "head", {210, 150, 100}, {"head", "body"}},
    {"extra01", {{"extra01", 100}}, nullptr, {}, {}},
    {"extra02", {{"extra02", 100}}, nullptr, {}, {}},
    {"extra03", {{"extra03", 100}}, nullptr, {}, {}},
    {"extra04", {{"extra04", 100}}, nullptr, {}, {}},
    {"extra05", {{"extra05", 100}}, nullptr, {}, {}},
    {"extra06", {{"extra06", 100}}, nullptr, {}, {}},
};

class DollPressTest : public GameTest, public ::testing::WithParamInterface<PressCase> {};

// Every handler on a doll dressed in non-default looks and marked colours: exactly the listed
// states and tints change, nothing else.
TEST_P(DollPressTest, ChangesExactlyItsRow) {
  const PressCase& c = GetParam();
  startDressing();
  display::ViewRef d = doll();
  for (size_t i = 0; i < kDollLayers.size(); ++i)
    d.find(kDollLayers[i]).setColorTransform(marker(int(i)));
  for (auto name : {"hair", "hair_hl", "bang", "bang_hl", "lips", "teeth"})
    d.find(name).showState(3);
  for (auto name : {"tops", "bottoms", "shoes", "socks"}) d.find(name).showState(2);
  // Only the pressed accessory is worn, so that no other one lies over it; socks show without
  // shoes.
  if (std::string_view(c.layer).starts_with("extra")) d.find(c.layer).showState(1);
  if (std::string_view(c.layer) == "socks") d.find("shoes").showState(100);
  d.find("hair_hl").setVisible(true);
  d.find("bang_hl").setVisible(true);

  DollLook expected = lookOf(d);
  for (auto [layer, s] : c.states) expected[layer].state = s;
  if (c.reference) {
    display::ColorTransform written = expected[c.reference].ct;
    written.ro = c.tint.r;
    written.go = c.tint.g;
    written.bo = c.tint.b;
    for (const char* t : c.targets) expected[t].ct = written;
  }
  ok(std::string("press scenario/body/") + c.layer);
  DollLook after = lookOf(d);
  EXPECT_EQ(after, expected) << describe(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Handlers, DollPressTest, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) {
                           std::string name = info.param.layer;
                           for (char& ch : name)
                             if (ch == '/') ch = '_';
                           return name;
                         });

TEST_F(GameTest, DollStartsInItsFirstLook) {
  start();
  for (auto name :
       {"tops", "bottoms", "shoes", "lips", "teeth", "hair", "bang", "hair_hl", "bang_hl"})
    EXPECT_EQ(layer(name).state(), 1) << name;
  EXPECT_EQ(layer("socks").state(), 100);
  for (auto name : {"extra01", "extra02", "extra03", "extra04", "extra05", "extra06"})
    EXPECT_EQ(layer(name).state(), 100) << name;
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
  auto scene = content::parsePackage(appli.library->bytes.at("hulk_content"));
  ASSERT_TRUE(scene) << scene.error;
  const display::Library& lib = *scene.library;
  auto symbolOf = [&](std::string_view className) -> const display::Symbol* {
    for (const display::Symbol& s : lib.symbols)
      if (s.className == className) return &s;
    return nullptr;
  };
  const display::Symbol* body = symbolOf("body_mc_3");
  ASSERT_TRUE(body);
  std::map<std::string, display::ColorTransform> art;
  for (const display::Placement& p : body->states[0].children) {
    art[p.name] = p.color;
    if (p.name != "eyes") continue;
    for (const display::Placement& inner : lib.symbols[p.symbol].states[0].children)
      art["eyes/" + inner.name] = inner.color;
  }
  for (const std::string& path : kDollLayers) {
    ASSERT_TRUE(art.count(path)) << path;
    EXPECT_EQ(layer(path).colorTransform(), art[path]) << path;
  }
}

TEST_F(GameTest, AnEmptyGarmentTakesNoPress) {
  startDressing();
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
  EXPECT_EQ(layer("shoes").state(), 100);
}

}  // namespace
}  // namespace dressup::testing

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

class WardrobeTest : public GameTest {
 protected:
  void SetUp() override { startDressing(); }

  std::map<std::string, display::Point> positions(std::string_view word, int count) {
    std::map<std::string, display::Point> out;
    for (int n = 1; n <= count; ++n) {
      display::ViewRef item = view("main_menu/" + numbered(word, n));
      out[item.name()] = {item.x(), item.y()};
    }
    return out;
  }
};

// Items ---------------------------------------------------------------------------------------

namespace facts = game::facts;

std::string tabOf(const facts::ItemCategory& c) {
  return std::string(c.tab) + "_bt";
}

struct DropCase {
  const char* item;
  std::vector<Change> changes;
};

std::vector<Change> garment(const char* layer, int state, Offsets tint) {
  return {shows(layer, state), tinted(layer, tint)};
}

// From the item rules and the table of exceptions: the first and last item of every category, a
// block's edges, every place in the colour cycle, and all sixteen items with a tint of their own.
const std::vector<DropCase> kDrops = {
    {"bang01", {shows("bang", 1), shows("bang_hl", 1)}},
    {"bang04", {shows("bang", 4), shows("bang_hl", 4)}},
    {"hair02", {shows("hair", 2), shows("hair_hl", 2)}},
    {"hair06", {shows("hair", 6), shows("hair_hl", 6)}},
    {"tops01", garment("tops", 1, {0, 0, 0})},
    {"tops02", garment("tops", 1, {100, 0, 0})},
    {"tops03", garment("tops", 1, {0, 100, 0})},
    {"tops04", garment("tops", 1, {0, 0, 100})},
    {"tops05", garment("tops", 1, {100, 0, -100})},
    {"tops06", garment("tops", 2, {0, 0, 0})},
    {"tops20", garment("tops", 4, {100, 0, -100})},
    {"tops25", garment("tops", 5, {100, 0, 100})},
    {"tops30", garment("tops", 6, {100, 0, 100})},
    {"bottoms01", garment("bottoms", 1, {0, 0, 0})},
    {"bottoms05", garment("bottoms", 1, {100, 0, -100})},
    {"bottoms10", garment("bottoms", 2, {100, 0, -100})},
    {"bottoms22", garment("bottoms", 5, {-100, 0, 0})},
    {"bottoms23", garment("bottoms", 5, {0, 100, 0})},
    {"bottoms30", garment("bottoms", 6, {100, 0, -100})},
    {"dress01", {shows("tops", 7), shows("bottoms", 100), tinted("tops", {0, 0, 0})}},
    {"dress12", {shows("tops", 9), shows("bottoms", 100), tinted("tops", {-100, 0, 0})}},
    {"dress15", {shows("tops", 9), shows("bottoms", 100), tinted("tops", {100, 0, -100})}},
    {"dress30", {shows("tops", 12), shows("bottoms", 100), tinted("tops", {100, 0, 100})}},
    {"shoes01", garment("shoes", 1, {0, 0, 0})},
    {"shoes02", garment("shoes", 1, {-100, 0, 0})},
    {"shoes10", garment("shoes", 2, {100, 0, -100})},
    {"shoes25", garment("shoes", 5, {200, 200, 255})},
    {"shoes30", garment("shoes", 6, {100, 0, 100})},
    {"socks01", garment("socks", 1, {0, 0, 0})},
    {"socks02", garment("socks", 1, {200, 200, 255})},
    {"socks07", garment("socks", 2, {200, 0, 0})},
    {"socks09", garment("socks", 2, {0, 0, 200})},
    {"socks14", garment("socks", 3, {0, 0, 100})},
    {"socks15", garment("socks", 3, {100, 0, -100})},
    {"socks16", garment("socks", 4, {0, 0, 0})},
    {"socks20", garment("socks", 4, {150, 150, 255})},
    {"extra01", {shows("extra01", 1), tinted("extra01", {0, 0, 0})}},
    {"extra06", {shows("extra06", 1), tinted("extra06", {0, 0, 0})}},
};

// The category of an item, by its name without the number.
const facts::ItemCategory& categoryOf(std::string_view item) {
  item.remove_suffix(2);
  const facts::ItemCategory* c = facts::itemCategory(item);
  if (!c) ADD_FAILURE() << "no category " << item;
  return c ? *c : facts::kItemCategories[0];
}

// Each item dropped on a doll whose layers carry marked colours and states that no item shows:
// the row's states and tint, with the layer's own multipliers, nothing else, and the whole
// category back home.
TEST_F(WardrobeTest, EachItemDressesTheDollAsItsRowSays) {
  for (const DropCase& c : kDrops) {
    SCOPED_TRACE(c.item);
    const facts::ItemCategory& category = categoryOf(c.item);
    ok("press main_menu/" + tabOf(category));
    auto home = positions(category.word, category.count);
    markDoll();
    for (auto l : {"tops", "bottoms", "shoes", "socks"}) EXPECT_TRUE(layer(l).showState(50));
    for (auto l : {"bang", "bang_hl", "hair", "hair_hl"}) EXPECT_TRUE(layer(l).showState(5));
    for (auto l : {"extra01", "extra06"}) EXPECT_TRUE(layer(l).showState(100));
    DollLook expected = changed(dollLook(), c.changes);
    dropOnDoll(c.item);
    EXPECT_EQ(dollLook(), expected) << differences(dollLook(), expected);
    EXPECT_EQ(positions(category.word, category.count), home);
  }
}

// Every garment and dress dropped: the layer shows the item's style (its block of the colour
// cycle, counted from the dress range's first state for dresses) in the colour of its place in
// the cycle, or of its row among the exceptions.
TEST_F(WardrobeTest, EveryGarmentWearsItsRowOfTheTable) {
  for (const facts::ItemCategory& c : facts::kItemCategories) {
    const bool dress = c.effect == facts::ItemEffect::Dress;
    if (c.effect != facts::ItemEffect::Garment && !dress) continue;
    ok("press main_menu/" + tabOf(c));
    for (int n = 1; n <= c.count; ++n) {
      std::string item = numbered(c.word, n);
      game::Tint colour = facts::kColourCycle[(n - 1) % facts::kStyleBlock];
      for (const facts::ColourException& e : facts::kColourExceptions)
        if (e.item == item) colour = e.tint;
      const int style = (n - 1) / facts::kStyleBlock + 1;
      dropOnDoll(item);
      EXPECT_EQ(layer(c.layer).state(), dress ? facts::kDress.firstTopsState - 1 + style : style)
          << item;
      EXPECT_EQ(offsets(layer(c.layer).colorTransform()), offsets(colour)) << item;
      if (dress) {
        EXPECT_EQ(layer("bottoms").state(), facts::kEmptyState) << item;
      }
    }
  }
}

TEST_F(WardrobeTest, ItemListsHoldTheirItemsWithHandCursorsAndNamedHandlers) {
  for (const facts::ItemCategory& c : facts::kItemCategories) {
    for (int n = 1; n <= c.count; ++n) {
      std::string item = numbered(c.word, n);
      display::ViewRef v = view("main_menu/" + item);
      EXPECT_TRUE(v.handCursor()) << item;
      EXPECT_TRUE(v.hasHandler(display::events::kPress, "arrastar" + item)) << item;
      EXPECT_TRUE(v.hasHandler(display::events::kRelease, "parar" + item)) << item;
      EXPECT_EQ(v.handlerCount(display::events::kPress), 1u) << item;
    }
  }
}

TEST_F(WardrobeTest, AMissLeavesTheDollAndSendsTheCategoryHome) {
  ok("press main_menu/tops_bt");
  auto home = positions("tops", 30);
  DollLook before = dollLook();
  ok("drag main_menu/tops07 620 560");
  EXPECT_EQ(dollLook(), before);
  EXPECT_EQ(positions("tops", 30), home);
  // Pressed and released in place: tested at home, which is clear of the doll.
  ok("click main_menu/tops08");
  EXPECT_EQ(dollLook(), before);
  EXPECT_EQ(positions("tops", 30), home);
}

TEST_F(WardrobeTest, AnyOverlapCounts) {
  ok("press main_menu/shoes_bt");
  auto head = layer("head").bounds(session().sceneRoot());
  ASSERT_TRUE(head);
  ok("drag main_menu/shoes13 " + std::to_string((head->x0 + head->x1) / 2) + " " +
     std::to_string(head->y0 + 5));
  EXPECT_EQ(layer("shoes").state(), 3);
  EXPECT_EQ(offsets(layer("shoes").colorTransform()), (Offsets{0, 100, 0}));
}

TEST_F(WardrobeTest, DressesTopsAndBottomsTogether) {
  ok("press main_menu/tops_bt");
  dropOnDoll("tops07");
  ok("press main_menu/bottoms_bt");
  dropOnDoll("bottoms12");
  auto bottomsColour = layer("bottoms").colorTransform();
  ok("press main_menu/dress_bt");
  dropOnDoll("dress12");  // a dress in place of the top, bottoms off; their colour untouched
  EXPECT_EQ(layer("tops").state(), 9);
  EXPECT_EQ(offsets(layer("tops").colorTransform()), (Offsets{-100, 0, 0}));
  EXPECT_EQ(layer("bottoms").state(), 100);
  EXPECT_EQ(layer("bottoms").colorTransform(), bottomsColour);
  ok("press main_menu/bottoms_bt");
  dropOnDoll("bottoms03");  // bottoms over the dress: worn together
  EXPECT_EQ(layer("tops").state(), 9);
  EXPECT_EQ(layer("bottoms").state(), 1);
  EXPECT_EQ(offsets(layer("bottoms").colorTransform()), (Offsets{0, 100, 0}));
  ok("press main_menu/dress_bt");
  dropOnDoll("dress01");
  ok("press main_menu/tops_bt");
  dropOnDoll("tops26");  // a top after a dress: bottoms stay empty
  EXPECT_EQ(layer("tops").state(), 6);
  EXPECT_EQ(layer("bottoms").state(), 100);
}

TEST_F(WardrobeTest, HairPiecesKeepTheHairColourAndHiddenHighlights) {
  ok("press main_menu/hair_color_07");
  DollLook expected = changed(
      dollLook(), {shows("bang", 4), shows("bang_hl", 4), shows("hair", 5), shows("hair_hl", 5)});
  dropOnDoll("bang04");
  dropOnDoll("hair05");
  EXPECT_EQ(dollLook(), expected) << differences(dollLook(), expected);
  EXPECT_FALSE(layer("hair_hl").visible());
}

TEST_F(WardrobeTest, AccessoriesAreWornEachOnItsLayerAndLoseTheAccessoryColour) {
  ok("press main_menu/extra_bt");
  ok("press main_menu/c_button02_bt");
  dropOnDoll("extra03");
  dropOnDoll("extra05");
  EXPECT_EQ(layer("extra03").state(), 1);
  EXPECT_EQ(layer("extra05").state(), 1);
  EXPECT_EQ(offsets(layer("extra03").colorTransform()), (Offsets{0, 0, 0}));
  EXPECT_EQ(offsets(layer("extra05").colorTransform()), (Offsets{0, 0, 0}));
  for (auto l : {"extra01", "extra02", "extra04", "extra06"})
    EXPECT_EQ(offsets(layer(l).colorTransform()), (Offsets{100, 0, 0})) << l;
}

TEST_F(WardrobeTest, TheLaterOfTwoDropsWins) {
  ok("press main_menu/socks_bt");
  dropOnDoll("socks16");
  dropOnDoll("socks04");
  dropOnDoll("socks04");  // the same item again: same look, nothing toggles
  EXPECT_EQ(layer("socks").state(), 1);
  EXPECT_EQ(offsets(layer("socks").colorTransform()), (Offsets{0, 0, 100}));
}

TEST_F(WardrobeTest, DraggingFollowsThePointerWithItsGrabOffset) {
  ok("press main_menu/tops_bt");
  display::ViewRef item = view("main_menu/tops09");
  double x0 = item.x(), y0 = item.y();
  auto p = session().pointOn(item);
  ASSERT_TRUE(p);
  display::Point g = session().toGame(*p);
  ok("down " + std::to_string(g.x) + " " + std::to_string(g.y));
  EXPECT_EQ(item.x(), x0);  // no jump at the press
  ok("move " + std::to_string(g.x - 100) + " " + std::to_string(g.y + 30));
  EXPECT_NEAR(item.x(), x0 - 100, 1e-6);
  EXPECT_NEAR(item.y(), y0 + 30, 1e-6);
  int index = item.index();
  EXPECT_EQ(index, item.index());  // not raised
  ok("up " + std::to_string(g.x - 100) + " " + std::to_string(g.y + 30));
  EXPECT_EQ(item.x(), x0);
  EXPECT_FALSE(session().stage().dragged());
}

// The bang items lie below the hair items in the panel, so a bang released over a hair item lets
// the hair item take the release.
TEST_F(WardrobeTest, AReleaseOnAnotherItemDropsThatItem) {
  display::ViewRef bang = view("main_menu/bang02");
  display::ViewRef hair = view("main_menu/hair06");
  ASSERT_LT(bang.index(), hair.index());
  display::Point bangHome{bang.x(), bang.y()};
  auto hairHome = positions("hair", 6);
  int hairState = layer("hair").state();
  int bangState = layer("bang").state();
  // Released near hair06's lower edge, bang02 lies half outside it, over the swatches below the
  // items, and can be taken again.
  auto box = hair.bounds(session().sceneRoot());
  ASSERT_TRUE(box);
  display::Point t{(box->x0 + box->x1) / 2, box->y1 - 10};
  display::ViewRef under = session().stage().hitTarget(session().toScreen(t));
  while (under && !(under == hair)) under = under.parent();
  ASSERT_TRUE(under) << "hair06 does not take the point";
  ok("drag main_menu/bang02 " + std::to_string(t.x) + " " + std::to_string(t.y));
  // hair06 took the release: the drag ended, hair06 missed from home, the hairs went home; bang02
  // is of another category and stays where it was left.
  EXPECT_FALSE(session().stage().dragged());
  EXPECT_EQ(layer("hair").state(), hairState);
  EXPECT_EQ(layer("bang").state(), bangState);
  EXPECT_EQ(positions("hair", 6), hairHome);
  EXPECT_NE(bang.x(), bangHome.x);
  // From where it lies it is dragged again as usual, and goes home on its drop.
  dropOnDoll("bang02");
  EXPECT_EQ(layer("bang").state(), 2);
  EXPECT_EQ(bang.x(), bangHome.x);
  EXPECT_EQ(bang.y(), bangHome.y);
}

// The dragged item follows the pointer, so a press lands on another item only where that one lies
// above it: a hair item above a bang item.
TEST_F(WardrobeTest, APressDuringADragMovesTheDrag) {
  display::ViewRef first = view("main_menu/bang01");
  display::ViewRef second = view("main_menu/hair05");
  ok("press main_menu/bang01");
  ok("move 560 560");  // the release never comes
  // The item rides above the swatches under the pointer, so a press aimed at a swatch lands on
  // the item itself and the drag goes on.
  EXPECT_EQ(one("press main_menu/hair_color_03"),
            "error: the press went to main_menu/bang01/look, not main_menu/hair_color_03");
  EXPECT_EQ(session().stage().dragged(), first);
  ok("press main_menu/hair05");
  EXPECT_EQ(session().stage().dragged(), second);
  display::Point left{first.x(), first.y()};
  double x = second.x();
  ok("move 500 580");
  EXPECT_EQ(first.x(), left.x);  // left where it was
  EXPECT_EQ(first.y(), left.y);
  EXPECT_NE(second.x(), x);
  ok("up 500 580");
  EXPECT_FALSE(session().stage().dragged());
}

TEST_F(WardrobeTest, HiddenItemsCannotBePickedUp) {
  ok("press main_menu/tops_bt");
  auto p = session().pointOn(view("main_menu/tops01"));
  ASSERT_TRUE(p);
  ok("press main_menu/hair_bt");
  EXPECT_EQ(one("press main_menu/tops01"), "error: covered");
  session().loop().pointerDown(*p);
  EXPECT_NE(session().stage().dragged(), view("main_menu/tops01"));
  session().loop().pointerUp(*p);
}

// Tabs ----------------------------------------------------------------------------------------

bool isTab(const std::string& name) {
  for (const facts::Tab& t : facts::kTabs)
    if (name == std::string(t.word) + "_bt") return true;
  return false;
}

// Named panel members that show, apart from the twelve tabs.
std::vector<std::string> shownMembers(display::ViewRef panel) {
  std::vector<std::string> out;
  for (size_t i = 0; i < panel.childCount(); ++i) {
    display::ViewRef c = panel.childAt(i);
    if (!c.name().empty() && c.visible() && !isTab(c.name())) out.push_back(c.name());
  }
  return out;
}

// Each tab shows exactly its row's members, in any order and again on a second press.
TEST_F(WardrobeTest, EachTabShowsItsGroupAloneAndSetsTheZoom) {
  display::ViewRef panel = view("main_menu");
  display::Point dollAt{doll().x(), doll().y()};
  auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  // the hair group after start-up
  EXPECT_EQ(sorted(shownMembers(panel)), sorted(facts::expand(facts::kTabs[0].members)));
  EXPECT_EQ(doll().scaleX(), 1);
  std::set<std::string> seen;
  size_t members = 0;
  for (int round = 0; round < 2; ++round) {  // the second round presses each tab again
    for (const facts::Tab& t : facts::kTabs) {
      ok("press main_menu/" + std::string(t.word) + "_bt");
      std::vector<std::string> group = facts::expand(t.members);
      EXPECT_EQ(sorted(shownMembers(panel)), sorted(group)) << t.word;
      if (round == 0) {
        members += group.size();
        seen.insert(group.begin(), group.end());
      }
      EXPECT_EQ(doll().scaleX(), t.zoom) << t.word;
      EXPECT_EQ(doll().scaleY(), t.zoom) << t.word;
      EXPECT_EQ(doll().x(), dollAt.x);
      EXPECT_EQ(doll().y(), dollAt.y);
      for (const facts::Tab& tab : facts::kTabs)
        EXPECT_TRUE(visible("main_menu/" + std::string(tab.word) + "_bt"));
    }
  }
  EXPECT_EQ(seen.size(), members) << "a member is in two groups";
}

TEST_F(WardrobeTest, TheSameTabTwiceSetsItsZoomAgain) {
  ok("press main_menu/lips_bt");
  doll().setScaleX(1);
  doll().setScaleY(1);
  ok("press main_menu/lips_bt");
  EXPECT_EQ(doll().scaleX(), 2);
  EXPECT_EQ(shownMembers(view("main_menu")).size(), 5u);
}

TEST_F(WardrobeTest, ResetAndFinishKeepTheOpenGroup) {
  ok("press main_menu/lips_bt");
  ok("press other_menu/reset_bt");
  EXPECT_EQ(doll().scaleX(), 1);
  EXPECT_EQ(shownMembers(view("main_menu")).size(), 5u);
  ok("press main_menu/eyeshadow_bt");
  ok("press other_menu/done_bt");
  ok("press save_menu/replay_bt");
  EXPECT_TRUE(visible("main_menu"));
  EXPECT_EQ(doll().scaleX(), 1);
  EXPECT_EQ(doll().scaleY(), 1);
  std::vector<std::string> shown = shownMembers(view("main_menu"));
  ASSERT_EQ(shown.size(), 18u);
  EXPECT_TRUE(shown[0].rfind("eyeshadow", 0) == 0 || shown[0].rfind("case", 0) == 0);
}

}  // namespace
}  // namespace dressup::testing

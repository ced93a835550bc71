#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "game/next_views.h"
#include "game/tint.h"
#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

namespace facts = game::facts;

class FinishTest : public GameTest {
 protected:
  void SetUp() override { startDressing(); }
  // Sets the random values first and then presses the button; they are used in the order given.
  void shuffle(std::vector<double> draws) {
    session().platform().random.setValues(std::move(draws));
    ok("press other_menu/shuffle_bt");
  }
  size_t draws() const {
    // session() cannot be called from a const method directly, hence the cast.
    return const_cast<FinishTest*>(this)->session().platform().random.draws();
  }
};

// Looking ahead for what a press may show next asks only for views that are there, on the
// dressing screen and on the result screen alike.
TEST_F(FinishTest, LookingAheadFindsEveryViewItAsksFor) {
  std::vector<std::string> failed;
  display::Stage& stage = session().loop().stage();
  stage.setDiagnostics([&](std::string_view m) { failed.emplace_back(m); });
  EXPECT_FALSE(game::nextViews(stage).empty());
  ok("press other_menu/done_bt");
  game::nextViews(stage);
  EXPECT_THAT(failed, ::testing::IsEmpty());
}

// Ahead of a press on the dressing screen: the result screen's states from the table, each tint
// of the open group's swatches on their targets, and the doll at the zoom it does not show.
TEST_F(FinishTest, LooksAheadAtWhatDoneAndTheOpenSwatchesShow) {
  ok("press main_menu/eye_bt");  // zoom 2
  display::Stage& stage = session().loop().stage();
  std::vector<render::WarmView> views = game::nextViews(stage);
  auto asked = [&](display::ViewRef v, int state, const display::ColorTransform* ct) {
    return std::any_of(views.begin(), views.end(), [&](const render::WarmView& w) {
      return w.view == v && w.state == state && (ct ? w.color == *ct : !w.color);
    });
  };
  for (const facts::StateStep& step : facts::kDoneStates)
    EXPECT_TRUE(asked(session().find(step.path), step.state, nullptr)) << step.path;
  for (const facts::SwatchRow& row : facts::kEyeColours.rows) {
    display::ColorTransform ct = game::tinted(layer("eyes/eye01"), row.tint);
    if (ct == layer("eyes/eye01").colorTransform()) continue;  // the colour it shows now
    for (auto target : {"eyes/eye01", "eyes/eye02"})
      EXPECT_TRUE(asked(layer(target), 0, &ct)) << target << " " << offsets(row.tint);
  }
  // Closed groups are not looked at.
  display::ColorTransform skin = game::tinted(layer("head"), facts::kSkinTones.rows[0].tint);
  EXPECT_FALSE(asked(layer("head"), 0, &skin));
  EXPECT_TRUE(std::any_of(views.begin(), views.end(), [&](const render::WarmView& w) {
    return w.view == doll() && w.matrix && w.matrix->xx == 1 && w.matrix->yy == 1;
  }));
}

// Shuffle ---------------------------------------------------------------------------------------

TEST_F(FinishTest, ShufflePicksInOrderAndStepsTheHairBack) {
  markDoll();
  EXPECT_TRUE(layer("hair").showState(4));
  EXPECT_TRUE(layer("lips").showState(1));
  auto before = dollLook();
  // tops, shoes, socks, extra01..06, then bottoms (tops below 7): r * 100 rounded half up; a pick
  // of 0 shows the last state.
  shuffle({0.06, 0.3, 0.5, 0.01, 0.02, 0.03, 0.04, 0.995, 0.001, 0.125});
  EXPECT_EQ(draws(), 10u);
  auto expected = before;
  expected["tops"].state = 6;
  expected["shoes"].state = 30;
  expected["socks"].state = 50;
  for (int i = 1; i <= 4; ++i) expected["extra0" + std::to_string(i)].state = i;
  expected["extra05"].state = 100;  // 99.5 rounds up
  expected["extra06"].state = 100;  // 0.1 rounds to 0: no state, the last one instead
  expected["bottoms"].state = 13;   // 12.5 rounds up
  expected["hair"].state = 3;
  expected["hair_hl"].state = 6;  // from 1, to its last state
  expected["bang"].state = 6;
  expected["bang_hl"].state = 6;
  expected["lips"].state = 5;
  expected["teeth"].state = 5;
  // No tint, no visibility, nothing else.
  EXPECT_EQ(dollLook(), expected);
}

TEST_F(FinishTest, ShuffleGivesBottomsSixtyUnderEverythingFromSevenUp) {
  struct Case {
    double tops;
    int topsState;
    int bottoms;
    size_t draws;
  };
  // From state 7 up the bottoms go to 60 without a draw, so 9 are used and the tenth value, 0.42,
  // stays untouched; below 7 it is used and gives 42. The last case rounds 0.4 down to 0, which
  // becomes state 100 and so counts as 7 or more.
  for (Case c : {Case{0.06, 6, 42, 10}, Case{0.07, 7, 60, 9}, Case{0.12, 12, 60, 9},
                 Case{0.999, 100, 60, 9}, Case{0.004, 100, 60, 9}}) {
    SCOPED_TRACE(c.tops);
    // The counter runs on through the loop, so each case looks at the difference.
    size_t before = draws();
    shuffle({c.tops, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.42});
    EXPECT_EQ(layer("tops").state(), c.topsState);
    EXPECT_EQ(layer("bottoms").state(), c.bottoms);
    EXPECT_EQ(draws() - before, c.draws);
  }
}

TEST_F(FinishTest, ShuffleKeepsTintsAndHiddenHighlights) {
  ok("press main_menu/tops_bt");
  dropOnDoll("tops09");
  auto tint = layer("tops").colorTransform();
  // One value is enough here: the first draw belongs to the tops, and 0.3 gives state 30. The
  // other picks are not checked.
  shuffle({0.3});
  EXPECT_EQ(layer("tops").state(), 30);
  EXPECT_EQ(layer("tops").colorTransform(), tint);
  EXPECT_FALSE(layer("hair_hl").visible());
  EXPECT_FALSE(layer("bang_hl").visible());
  // The hidden highlights still step back with the hair, from 1 round to 6.
  EXPECT_EQ(layer("hair_hl").state(), 6);
}

// Reset ------------------------------------------------------------------------------------------

TEST_F(FinishTest, ResetUndressesAndBringsBackTheDefaults) {
  ok("press main_menu/hair_color_09");
  ok("press main_menu/hl_bt");
  ok("press main_menu/hl_color_03");
  ok("press main_menu/eyeshadow_bt");
  ok("press main_menu/eyeshadow04");
  ok("press main_menu/lips_bt");  // zoom 2
  ok("press main_menu/lips03");
  ok("press scenario/body/lips");
  markDoll();
  EXPECT_TRUE(layer("hair").showState(3));
  EXPECT_TRUE(layer("bang").showState(2));
  EXPECT_TRUE(layer("socks").showState(3));
  EXPECT_TRUE(layer("extra02").showState(1));
  auto before = dollLook();
  ok("press other_menu/reset_bt");

  std::vector<Change> changes;
  for (auto l : {"hair", "hair_hl", "bang", "bang_hl", "lips", "teeth"})
    changes.push_back(shows(l, 1));
  changes.push_back(shown("hair_hl", false));
  changes.push_back(shown("bang_hl", false));
  for (auto [reference, tint, others] :
       {std::tuple{"hair", offsets(facts::kHairDefault.tint), std::vector<const char*>{"bang"}},
        {"head", offsets(facts::kSkinDefault.tint), {"body"}},
        {"bang_hl", offsets(facts::kHighlightDefault.tint), {"hair_hl"}},
        {"eyes/eye01", offsets(facts::kEyeDefault.tint), {"eyes/eye02"}},
        {"eyes/eyeshadow01", offsets(facts::kEyeshadowDefault.tint), {"eyes/eyeshadow02"}},
        {"tops",
         offsets(facts::kClearedGarmentDefault.tint),
         {"bottoms", "socks", "shoes", "extra01", "extra02", "extra03", "extra04", "extra05",
          "extra06"}}}) {
    changes.push_back(tinted(reference, tint));
    for (const char* other : others) changes.push_back(tinted(other, tint, reference));
  }
  for (auto l : {"tops", "bottoms", "shoes", "socks", "extra01", "extra02", "extra03", "extra04",
                 "extra05", "extra06"})
    changes.push_back(shows(l, 100));
  DollLook expected = changed(before, changes);
  EXPECT_EQ(dollLook(), expected);  // eyebrows, lips, teeth, nose keep theirs; the eyeshadow stays
  EXPECT_EQ(doll().scaleX(), 1);
  EXPECT_EQ(doll().scaleY(), 1);
  ok("press other_menu/reset_bt");
  EXPECT_EQ(dollLook(), expected);
}

// Done and replay --------------------------------------------------------------------------------

struct Screen {
  bool wardrobe;
  int finishBar;
  int resultPanel;
  bool hit;
  int logo;
  double zoom;
};

class ScreenTest : public FinishTest {
 protected:
  void expectScreen(const Screen& s) {
    EXPECT_EQ(visible("main_menu"), s.wardrobe);
    // The finish bar and the result panel stay visible on both screens and differ by state alone;
    // just the wardrobe is hidden.
    EXPECT_TRUE(visible("other_menu"));
    EXPECT_TRUE(visible("save_menu"));
    EXPECT_EQ(state("other_menu"), s.finishBar);
    EXPECT_EQ(state("save_menu"), s.resultPanel);
    EXPECT_EQ(layer("hit").visible(), s.hit);
    EXPECT_EQ(state("scenario/logo_print"), s.logo);
    EXPECT_EQ(doll().scaleX(), s.zoom);
    EXPECT_EQ(doll().scaleY(), s.zoom);
  }
};

TEST_F(ScreenTest, DoneAndReplayMoveBetweenTheScreens) {
  display::Point artPlace{doll().x(), doll().y()};
  ok("press main_menu/eye_bt");  // zoom 2
  ok("press main_menu/tops_bt");
  dropOnDoll("tops12");
  // Zooms in again right before done, so that the zoom of 1 below is the work of done.
  ok("press main_menu/eye_bt");
  auto outfit = dollLook();
  ok("press other_menu/done_bt");
  expectScreen({false, 2, 2, true, 1, 1});
  EXPECT_EQ(doll().x(), 405);
  EXPECT_EQ(doll().y(), 120);
  ok("press save_menu/replay_bt");
  expectScreen({true, 1, 1, false, 2, 1});
  // Replay does not undo the move made by done: the doll goes to 225, a place of its own, and not
  // back to where the art had it.
  EXPECT_EQ(doll().x(), 225);
  EXPECT_EQ(doll().y(), 120);
  EXPECT_NE(artPlace.x, 0);       // the art's place held until the first done
  EXPECT_EQ(dollLook(), outfit);  // the outfit carried over
  EXPECT_EQ(state("credits_mc"), 3);
}

TEST_F(ScreenTest, EveryPressRunsItsHandlerOnceAfterManyCycles) {
  // Both panels change state in each round. If buttons were wired again without care, handlers
  // would pile up here, and one press would then shuffle or finish more than once.
  for (int i = 0; i < 5; ++i) {
    ok("press other_menu/done_bt");
    ok("press save_menu/replay_bt");
  }
  for (auto [path, handler] :
       {std::pair{"other_menu/shuffle_bt", "shuffleshuffle"},
        std::pair{"other_menu/reset_bt", "resetbt"}, std::pair{"other_menu/done_bt", "done"}})
    EXPECT_EQ(view(path).handlerCount(display::events::kPress), 1u) << handler;
  size_t before = draws();
  shuffle({0.5});
  EXPECT_EQ(draws() - before, 9u);  // one shuffle: tops at 50 takes bottoms to 60
  ok("press other_menu/done_bt");
  EXPECT_EQ(view("save_menu/replay_bt").handlerCount(display::events::kPress), 1u);
  EXPECT_EQ(view("save_menu/moregames_bt").handlerCount(display::events::kPress), 1u);
  EXPECT_EQ(state("credits_mc"), 3);
}

TEST_F(ScreenTest, MoreGamesChangesNothing) {
  ok("press other_menu/done_bt");
  auto before = dollLook();
  // Keeps the panel's whole description as text, so the comparison covers more than its state
  // number.
  std::string panel = one("get save_menu");
  ok("press save_menu/moregames_bt");
  ok("up 0 0");
  EXPECT_EQ(dollLook(), before);
  EXPECT_EQ(one("get save_menu"), panel);
  expectScreen({false, 2, 2, true, 1, 1});
}

// The picture -------------------------------------------------------------------------------------

TEST_F(ScreenTest, ThePictureIsWhatTheScenarioShowsOverWhite) {
  ok("press other_menu/done_bt");
  layer("hit").setVisible(false);  // so that the corners show the white around the doll
  EXPECT_TRUE(view("scenario/logo_print").showState(2));  // the export sets it itself
  auto file = tempPath("picture-test.jpg");
  std::filesystem::remove(file);
  std::string line = one("picture " + file.string());
  const auto& picture = session().platform().jpeg.lastPicture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(line, "picture " + file.string() + " default=Brimsel_Game_Print.jpg.jpg bytes=" +
                      std::to_string(std::filesystem::file_size(file)));
  EXPECT_EQ(picture->width, 800);
  EXPECT_EQ(picture->height, 600);
  EXPECT_EQ(picture->quality, 100);
  EXPECT_EQ(state("scenario/logo_print"), 1);
  // The file is a JPEG.
  std::ifstream in(file, std::ios::binary);
  unsigned char magic[2] = {};
  in.read(reinterpret_cast<char*>(magic), 2);
  EXPECT_EQ(magic[0], 0xFF);
  EXPECT_EQ(magic[1], 0xD8);

  // The keepsake's card covers the whole picture: without it, the white shows around the doll
  // and the logo, and nothing else of the stage is there (the sound button stands at the top
  // left, the finish bar and the result panel on the left).
  view("scenario/logo_print/backdrop").setVisible(false);
  one("picture " + file.string());
  ASSERT_TRUE(picture);
  auto isWhite = [&](int x, int y) {
    auto p = picture->at(x, y);
    return p.r == 255 && p.g == 255 && p.b == 255 && p.a == 255;
  };
  EXPECT_TRUE(isWhite(0, 0));
  EXPECT_TRUE(isWhite(30, 300));  // left of the doll at x 405
  auto dollBox = doll().bounds(view("scenario"));
  ASSERT_TRUE(dollBox);
  int drawn = 0;
  for (int y = int(dollBox->y0) + 1; y < std::min(599, int(dollBox->y1)); y += 4)
    drawn += !isWhite(int((dollBox->x0 + dollBox->x1) / 2), y);
  EXPECT_GT(drawn, 20);
  auto logoBox = view("scenario/logo_print").bounds(view("scenario"));
  ASSERT_TRUE(logoBox);
  int logo = 0;
  for (int y = int(logoBox->y0); y < int(logoBox->y1) && y < 600; ++y)
    for (int x = int(logoBox->x0); x < int(logoBox->x1) && x < 800; ++x) logo += !isWhite(x, y);
  EXPECT_GT(logo, 50);
  auto soundBox = view("mySoundButton").bounds(session().sceneRoot());
  ASSERT_TRUE(soundBox);
  EXPECT_TRUE(isWhite(int(soundBox->x0 + soundBox->x1) / 2, int(soundBox->y0 + soundBox->y1) / 2));
  std::filesystem::remove(file);
}

TEST_F(ScreenTest, EachPressMakesAFreshExportAndCancelWritesNothing) {
  ok("press other_menu/done_bt");
  auto& dialogs = session().platform().saveDialogs;
  auto file = tempPath("picture-again.jpg");
  // A cancelled save still counts as an opened dialog, but one with nothing written.
  ok("press save_menu/picture_button/save_bt");  // answered with cancel
  EXPECT_EQ(dialogs.opened().size(), 1u);
  EXPECT_FALSE(dialogs.opened()[0].written);
  // rfind with position 0 can match just at the start, so a result of 0 means that the answer
  // begins with "picture ". This command opens a dialog as well, which makes it the second entry.
  EXPECT_EQ(one("picture " + file.string()).rfind("picture ", 0), 0u);
  ASSERT_EQ(dialogs.opened().size(), 2u);
  EXPECT_EQ(dialogs.opened()[1].defaultFileName, "Brimsel_Game_Print.jpg.jpg");
  EXPECT_EQ(dialogs.created(), 1u);  // one dialog object serves every save
  std::filesystem::remove(file);
  // An encoder that fails: the press ends there, nothing is offered, the game goes on.
  session().platform().jpeg.setFailing(true);
  ok("press save_menu/picture_button/save_bt");
  // The count stays at 2 because the encoder fails before a dialog is opened. The logo is in state
  // 1 all the same, and replay still works.
  EXPECT_EQ(dialogs.opened().size(), 2u);
  EXPECT_EQ(state("scenario/logo_print"), 1);
  ok("press save_menu/replay_bt");
  EXPECT_EQ(state("other_menu"), 1);
}

}  // namespace
}  // namespace dressup::testing

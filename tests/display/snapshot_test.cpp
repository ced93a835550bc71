/*
 * Checks that a stage written out as text can be put back into a second, freshly built stage. One
 * Game is built and played, its snapshot is restored into another Game, and the two are compared
 * as text and view by view. The other tests feed in a stage's own text, damaged text, and text
 * naming a view that the stage lacks. A restore works on a scene that is already built, so the
 * target Game has to be constructed first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

using namespace fixture;

// A behaviour with a setting that no view shows.
class Toggle : public Behaviour {
 public:
  explicit Toggle(ViewRef self) : self_(self) {}
  void arrived(int) override {}
  std::string keptState() const override { return on ? "on" : "off"; }
  // Any text other than "on" reads as off.
  void restoreKept(std::string_view kept) override { on = kept == "on"; }
  bool on = true;

 private:
  ViewRef self_;
};

// A small scripted game under a code-made container that the code fits to the screen:
//   game (script: hides the panel, zooms the doll) places doll (hair, tops: three looks each),
//   panel, sparkle (four looks, playing) and toggle; the panel's state 2 places a badge whose own
//   script wires a press handler.
struct Game {
  // Scripts and the behaviour are registered before instantiate(), because the creation scripts
  // run inside that call. They capture this, so a Game must stay at the address where it was
  // built.
  explicit Game(double fit) {
    LibraryBuilder b;
    SymbolIndex layer =
        b.view("", {state(look({rect(0, 0, 10, 10)})), state(look({rect(0, 0, 20, 10)})),
                    state(look({rect(0, 0, 30, 10)}))});
    SymbolIndex sparkle =
        b.view("", {state(look({rect(0, 0, 1, 1)})), state(look({rect(0, 0, 2, 2)})),
                    state(look({rect(0, 0, 3, 3)})), state(look({rect(0, 0, 4, 4)}))});
    SymbolIndex badge = b.box("badge_cls", 8, 8);
    // Both states place the tab, but only state 2 places the badge, so the badge does not exist
    // until something shows that state.
    SymbolIndex panel = b.view("", {state(look({rect(0, 0, 50, 50)}), {place("tab", layer)}),
                                    state(look({rect(0, 0, 50, 50)}),
                                          {place("tab", layer), place("badge", badge, 5, 5)})});
    SymbolIndex doll = b.view("", {state({}, {place("hair", layer), place("tops", layer, 0, 20)})});
    SymbolIndex toggle = b.box("toggle_cls", 4, 4);
    SymbolIndex root =
        b.view("game_cls",
               {state({}, {place("doll", doll, 100, 100), place("panel", panel, 300, 0),
                           place("sparkle", sparkle, 10, 10), place("toggle", toggle, 0, 0)})});
    bind(stage, "game_cls", [](ViewRef self, int n) {
      if (n != 1) return;
      self.hold();
      self.child("panel").setVisible(false);
      self.child("doll").setScaleX(2);
      self.child("doll").setScaleY(2);
    });
    bind(stage, "badge_cls", [this](ViewRef self, int n) {
      if (n != 1) return;
      ++badgeScripts;
      EXPECT_TRUE(self.on(events::kPress, {"count", [this] { ++presses; }}));
    });
    stage.registerBehaviour("toggle_cls",
                            [](ViewRef self) { return std::make_unique<Toggle>(self); });
    stage.setDiagnostics([this](std::string_view line) { diagnostics.emplace_back(line); });
    container = stage.createContainer(stage.root(), "Game");
    // The tests pass different fits for the saved and the restored game, which shows whether a
    // restore leaves the container's scale alone.
    container.setScaleX(fit);
    container.setScaleY(fit);
    scene = stage.instantiate(b.done(), root, container, "scene");
  }

  ViewRef at(std::string_view path) const { return scene.find(path); }
  // The cast is unchecked: it relies on "toggle" being the view of class toggle_cls, whose
  // registered factory makes a Toggle.
  Toggle& toggle() const { return *static_cast<Toggle*>(at("toggle").behaviour()); }

  // What a player does: open the panel, change the looks, tint, restack, mute.
  void play() {
    at("panel").setVisible(true);
    EXPECT_TRUE(at("panel").showState(2));
    at("doll").setScaleX(1);
    at("doll").setScaleY(1);
    EXPECT_TRUE(at("doll/hair").showState(3));
    ColorTransform tint;
    tint.ro = 100;
    tint.bo = -40;
    tint.am = 0.5;
    at("doll/hair").setColorTransform(tint);
    at("doll/tops").setVisible(false);
    EXPECT_TRUE(at("doll/tops").setIndex(0));
    // 1.0 / 3 has no exact binary or short decimal form, so the exact comparison after a restore
    // fails if the text drops digits.
    at("doll/tops").setPosition(12.25, 1.0 / 3);
    // The sparkle plays from creation: two ticks take it from state 1 to 3, and hold() then keeps
    // it there.
    stage.tick();
    stage.tick();
    at("sparkle").hold();
    toggle().on = false;
  }

  Stage stage;
  ViewRef container, scene;
  int badgeScripts = 0;
  int presses = 0;
  std::vector<std::string> diagnostics;
};

TEST(Snapshot, RoundTripPutsBackTheGameAndItsWiring) {
  Game played(1);
  played.play();
  const std::string text = played.stage.snapshot();

  // The same game on a screen of another size.
  Game fresh(0.5);
  // Without this difference, the equal texts after the restore would prove nothing.
  ASSERT_NE(fresh.stage.snapshot(), text);
  Stage::Restored restored = fresh.stage.restore(text);
  EXPECT_TRUE(restored.ok()) << restored.error;
  EXPECT_EQ(restored.missing, 0u);
  // The texts match although the containers are scaled 1 and 0.5, so the container's scale is not
  // part of the snapshot.
  EXPECT_EQ(fresh.stage.snapshot(), text);

  EXPECT_EQ(fresh.at("doll/hair").state(), 3);
  EXPECT_EQ(fresh.at("doll/hair").colorTransform(), played.at("doll/hair").colorTransform());
  EXPECT_FALSE(fresh.at("doll/tops").visible());
  EXPECT_EQ(fresh.at("doll/tops").index(), 0);
  EXPECT_EQ(fresh.at("doll/tops").x(), 12.25);
  EXPECT_EQ(fresh.at("doll/tops").y(), 1.0 / 3);
  EXPECT_EQ(fresh.at("doll").scaleX(), 1);
  EXPECT_EQ(fresh.at("sparkle").state(), 3);
  EXPECT_FALSE(fresh.at("sparkle").playing());
  EXPECT_FALSE(fresh.toggle().on);
  // The code's own container keeps the code's layout.
  EXPECT_EQ(fresh.container.scaleX(), 0.5);
  // The badge came with its state, and its script wired it once.
  EXPECT_EQ(fresh.badgeScripts, 1);
  // The fresh panel started in state 1 without a badge. The restore entered state 2, which created
  // the badge and ran its script, so the handler is there to count this press.
  fresh.at("panel/badge").emit(events::kPress);
  EXPECT_EQ(fresh.presses, 1);
  // The message is built only when the check fails, so diagnostics[0] is not read from an empty
  // vector.
  EXPECT_TRUE(fresh.diagnostics.empty()) << fresh.diagnostics[0];
}

// Showing a state holds a view, so a restore has to put back the playing flag as well as the
// state.
TEST(Snapshot, AFreshGameRestoredFromItselfStaysAsItWas) {
  Game game(1);
  const std::string text = game.stage.snapshot();
  EXPECT_TRUE(game.stage.restore(text).ok());
  EXPECT_EQ(game.stage.snapshot(), text);
  // Playing views go on playing.
  EXPECT_TRUE(game.at("sparkle").playing());
}

TEST(Snapshot, TextThatDoesNotParseChangesNothing) {
  Game played(1);
  played.play();
  const std::string good = played.stage.snapshot();
  // Takes the second line with its newline: with newlines at 15 and 60, it copies 45 characters,
  // 16 to 60.
  const std::string firstView =
      good.substr(good.find('\n') + 1, good.find('\n', good.find('\n') + 1) - good.find('\n'));
  // The two number cases change the last " 0" of a good text, so the lines before it still parse.
  // A restore that applied lines as it read them would already have altered the stage by then.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"another header", "dressup-stage 2\n" + firstView},
      {"a cut line", good.substr(0, good.find('\n') + 20)},
      {"a number that is no number", std::string(good).replace(good.rfind(" 0"), 2, " zero")},
      {"not finite", std::string(good).replace(good.rfind(" 0"), 2, " nan")},
      {"a bad escape", "dressup-stage 1\nv scene:%G:0 1 01000110 0 1 0 0 1 0 0 1 1 1 1 0 0 0 0\n"},
      {"a kept state before any view", "dressup-stage 1\nk on\n"},
      {"flags that are no flags",
       "dressup-stage 1\nv scene:5:0 1 0100011x 0 1 0 0 1 0 0 1 1 1 1 0 0 0 0\n"},
  };
  for (const auto& [name, text] : cases) {
    // A new game for each case keeps one case's changes out of the next.
    Game fresh(1);
    const std::string before = fresh.stage.snapshot();
    Stage::Restored restored = fresh.stage.restore(text);
    EXPECT_FALSE(restored.error.empty()) << name;
    EXPECT_EQ(fresh.stage.snapshot(), before) << name;
  }
}

TEST(Snapshot, ViewsThatTheStageDoesNotHaveAreSkippedAndCounted) {
  Game played(1);
  played.play();
  std::string text = played.stage.snapshot();
  const size_t tops = text.find("/tops:");
  ASSERT_NE(tops, std::string::npos);
  // Both names have six characters, and only the first match is renamed, so one view's line no
  // longer finds its view.
  text.replace(tops, 6, "/coat:");
  Game fresh(1);
  Stage::Restored restored = fresh.stage.restore(text);
  EXPECT_TRUE(restored.error.empty());
  EXPECT_EQ(restored.missing, 1u);
  // An empty error is not enough for ok(): a skipped view makes it false too.
  EXPECT_FALSE(restored.ok());
  // The rest came back.
  EXPECT_EQ(fresh.at("doll/hair").state(), 3);
  // The played game hid the tops. They are still visible here because their renamed line was
  // skipped.
  EXPECT_TRUE(fresh.at("doll/tops").visible());
}

}  // namespace
}  // namespace dressup::display

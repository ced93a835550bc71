/*
 * Runs 3000 pseudo-random steps against one stage and, after each step, walks the tree from the
 * root to see that it still holds together. Steps mix direct commands, pointer input and the
 * passing of time, while scripts bound to the classes draw from the same generator and issue
 * commands of their own in the middle of a step. Both share one list of view handles, where
 * removed views stay, so commands reach dead views too.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/display/loop.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

using namespace fixture;

// Walks the tree through the public interface and checks that it holds together.
void expectSound(Stage& stage) {
  size_t reachable = 0;
  bool anyMoving = false;
  std::vector<ViewRef> pending{stage.root()};
  while (!pending.empty()) {
    ViewRef v = pending.back();
    pending.pop_back();
    ++reachable;
    // A view with a single state can be playing and still has nowhere to move, so it must not
    // count towards anyPlaying().
    anyMoving = anyMoving || (v.playing() && v.stateCount() > 1);
    for (size_t i = 0; i < v.childCount(); ++i) {
      ViewRef c = v.childAt(i);
      ASSERT_TRUE(c.alive());
      ASSERT_EQ(c.parent(), v);
      ASSERT_EQ(c.index(), static_cast<int>(i));
      pending.push_back(c);
    }
  }
  // The count includes the root. A live view cut off from the tree, or one reached twice, makes
  // the two numbers differ.
  ASSERT_EQ(reachable, stage.liveViewCount());
  ASSERT_EQ(anyMoving, stage.anyPlaying());
}

// Random commands, scripts that change the tree while they run, and pointer input, in any order:
// the tree stays whole and nothing crashes.
TEST(Sequences, AnyOrderOfCommandsKeepsTheTreeWhole) {
  LibraryBuilder b;
  SymbolIndex leaf = b.box("leaf", 30, 30);
  SymbolIndex button = b.button("btn", look({rect(0, 0, 20, 20)}), look({rect(0, 0, 20, 22)}));
  SymbolIndex kid =
      b.view("kid", {state(look({rect(0, 0, 40, 40)}), {place("a", leaf, 5, 5)}),
                     state({}, {place("b", button, 10, 10)}), state(look({rect(0, 0, 10, 10)}))});
  SymbolIndex top =
      b.view("top", {state({}, {place("k1", kid), place("k2", kid, 50, 0)}),
                     state({}, {place("k2", kid, 50, 0), place("", leaf)}), state({}, {})});
  auto lib = b.done();

  Stage stage;
  EventLoop loop(stage);
  stage.setDiagnostics([](std::string_view) {});
  // The fixed seed repeats the run, so a failing step can be replayed.
  std::mt19937 random(20240601);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<ViewRef> known{stage.root()};
  // Hands out a copy: scripts may push to known during the call that uses the handle, which can
  // move the vector's storage.
  auto any = [&] { return known[static_cast<size_t>(pick(static_cast<int>(known.size())))]; };

  auto act = [&](ViewRef self) {
    switch (pick(8)) {
      case 0:
        stage.remove(any());
        break;
      case 1:
        // Refusals (a removed view, a state out of range) are part of the walk.
        (void)any().showState(pick(5));
        break;
      case 2:
        known.push_back(stage.instantiate(lib, pick(2) ? kid : leaf, any()));
        break;
      case 3:
        (void)self.on(events::kPress, {"remove self", [&stage, self] { stage.remove(self); }});
        break;
      case 4:
        (void)any().setIndex(pick(4) - 1);
        break;
      case 5:
        any().startDrag();
        break;
      default:
        break;
    }
  };
  for (const char* cls : {"top", "kid", "leaf", "btn"}) {
    bind(stage, cls, [&](ViewRef self, int) {
      known.push_back(self);
      act(self);
    });
  }

  for (int step = 0; step < 3000; ++step) {
    Point p{static_cast<double>(pick(200)), static_cast<double>(pick(100))};
    switch (pick(10)) {
      case 0:
        known.push_back(stage.instantiate(lib, top, pick(3) ? stage.root() : any()));
        break;
      case 1:
        loop.pointerDown(p);
        break;
      case 2:
        loop.pointerMove(p);
        break;
      case 3:
        loop.pointerUp(p);
        break;
      case 4:
        loop.advanceTo(loop.now() + 50);
        break;
      case 5:
        any().setVisible(pick(2));
        break;
      case 6:
        any().play();
        break;
      default:
        act(any());
        break;
    }
    // Keeps the root's entry, so pick() never gets 0, and drops the next 199: 401 handles become
    // 202.
    if (known.size() > 400) known.erase(known.begin() + 1, known.begin() + 200);
    SCOPED_TRACE("step " + std::to_string(step));
    expectSound(stage);
    // An ASSERT in expectSound() returns only from that function, so the loop has to stop here.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace dressup::display

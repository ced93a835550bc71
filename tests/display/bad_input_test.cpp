/*
 * Gives a Stage input it must turn down, such as dead handles, indices out of range, damaged
 * symbols, very deep nesting and pointer positions that are not finite, and checks what is left
 * afterwards. Every test starts from a fresh library and a stage where `view` and `btn` hold root
 * indices 0 and 1, and the counts and childAt(2) further down rest on that. The stage's
 * diagnostics land in one vector, which shows a refusal even where the call returns nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

using namespace fixture;

// Refused calls report a line, change nothing and leave every handle as it was.
class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builder hands out indices in call order, so leaf is 0 and noStates is 5. The tests count
    // on 99 and 1000 lying past the end.
    leaf = b.box("", 10, 10);
    button = b.button("", look({rect(0, 0, 5, 5)}), look({rect(0, 0, 5, 5)}));
    three = b.view("three", {state({}, {place("kid", leaf)}), state({}), state({})});
    // Broken on purpose: a symbol placing itself, a placement of a missing symbol, no states.
    loops = b.view("", {state({}, {place("self", 0), place("leaf", leaf)})});
    // A symbol's index is known only once view() returns, so the "self" placement starts out
    // pointing at leaf and is turned to loops here. stateOf() counts states from 1.
    b.stateOf(loops, 1).children[0].symbol = loops;
    missing = b.view("", {state({}, {place("ghost", 1000), place("leaf", leaf)})});
    noStates = b.view("", {});
    lib = b.done();
    stage.setDiagnostics([this](std::string_view line) { diagnostics.emplace_back(line); });
    view = stage.instantiate(lib, three, stage.root(), "view");
    btn = stage.instantiate(lib, button, stage.root(), "btn");
  }

  LibraryBuilder b;
  SymbolIndex leaf = 0, button = 0, three = 0, loops = 0, missing = 0, noStates = 0;
  LibraryPtr lib;
  Stage stage;
  std::vector<std::string> diagnostics;
  ViewRef view, btn;
};

TEST_F(BadInput, RefusedCallsReportAndChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ViewRef root = stage.root();
  ViewRef dead = stage.instantiate(lib, leaf, root, "dead");
  stage.remove(dead);
  // State 2 is neither the first nor the last, so a refused call that fell back to state 1 or
  // clamped to state 3 would show up in the checks after each case.
  EXPECT_TRUE(view.showState(2));

  struct Case {
    const char* name;
    std::function<bool()> call;  // true when the call answered as refused
  };
  // The cases share one stage and run in order, which works only because each must leave it
  // unchanged. Some limits are tried one step out: `three` has 3 states, so 4 is refused, and the
  // root has two children, so index 2 is.
  const Case cases[] = {
      {"missing child", [&] { return !root.child("nope"); }},
      {"missing path step", [&] { return !root.find("view/kid/deeper"); }},
      {"empty path step", [&] { return !root.find("view//kid"); }},
      {"missing class", [&] { return !root.find("@nothing"); }},
      {"child index outside", [&] { return !view.childAt(7); }},
      {"state 0", [&] { return !view.showState(0); }},
      {"state past the count", [&] { return !view.showState(4); }},
      {"a button given a state", [&] { return !btn.showState(1); }},
      {"index outside", [&] { return !view.setIndex(2); }},
      {"negative index", [&] { return !view.setIndex(-1); }},
      {"the root has no index", [&] { return !root.setIndex(0); }},
      {"wiring without a function",
       [&] {
         return !view.on(events::kPress, {"x", nullptr});
       }},
      {"wiring without a type",
       [&] {
         return !view.on("", {"x", [] {}});
       }},
      {"state on a dead view", [&] { return !dead.showState(1); }},
      {"wiring on a dead view",
       [&] {
         return !dead.on(events::kPress, {"x", [] {}});
       }},
      {"symbol outside the library", [&] { return !stage.instantiate(lib, 99, root); }},
      {"no library", [&] { return !stage.instantiate(nullptr, 0, root); }},
      {"dead parent", [&] { return !stage.instantiate(lib, leaf, dead); }},
      {"children under a button", [&] { return !stage.createContainer(btn); }},
      {"parent of another stage",
       [&] {
         Stage other;
         return !stage.createContainer(other.root());
       }},
      {"position not finite",
       [&] {
         view.setX(nan);
         return view.x() == 0;
       }},
      {"colour not finite",
       [&] {
         ColorTransform ct;
         ct.ro = nan;
         view.setColorTransform(ct);
         return view.colorTransform() == ColorTransform{};
       }},
      {"removing the root",
       [&] {
         stage.remove(root);
         return root.alive();
       }},
      {"removing twice",
       [&] {
         stage.remove(dead);
         return true;
       }},
      {"moving the root",
       [&] {
         root.setX(5);
         return root.x() == 0;
       }},
      {"commands on a dead view",
       [&] {
         dead.setX(4);
         dead.setVisible(false);
         dead.hold();
         dead.emit("x");
         dead.startDrag();
         return !dead.alive() && dead.x() == 0 && dead.state() == 0 && !dead.bounds();
       }},
      {"holding a button",
       [&] {
         btn.hold();
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t views = stage.liveViewCount();
    uint64_t revision = stage.revision();
    size_t lines = diagnostics.size();
    EXPECT_TRUE(c.call());
    // More than before, not exactly one more: a case may make several refused calls, as the one
    // with commands on a dead view does.
    EXPECT_GT(diagnostics.size(), lines);
    EXPECT_EQ(stage.liveViewCount(), views);
    EXPECT_EQ(stage.revision(), revision);
    EXPECT_EQ(view.state(), 2);
    EXPECT_EQ(view.index(), 0);
    EXPECT_EQ(root.childCount(), 2u);
  }
}

TEST_F(BadInput, BrokenLibrariesAreCutWhereTheyBreak) {
  // Placements of a missing symbol and of the placing symbol itself are left out.
  ViewRef a = stage.instantiate(lib, loops, stage.root());
  ViewRef m = stage.instantiate(lib, missing, stage.root());
  ViewRef n = stage.instantiate(lib, noStates, stage.root());
  ASSERT_TRUE(a && m && n);
  EXPECT_EQ(a.childCount(), 1u);
  EXPECT_EQ(m.childCount(), 1u);
  // A symbol without states still reports a count of 1, but there is no look to draw.
  EXPECT_EQ(n.stateCount(), 1);
  EXPECT_FALSE(n.look());
  EXPECT_GE(diagnostics.size(), 2u);
}

TEST_F(BadInput, DeadHandlesStayDeadWhenTheirSlotIsReused) {
  ViewRef old = stage.instantiate(lib, leaf, stage.root(), "old");
  ViewId oldId = old.id();
  stage.remove(old);
  ViewRef reused = stage.instantiate(lib, leaf, stage.root(), "new");
  // Removing frees the slot and the next view takes it, so the slot alone can't tell the two
  // apart. The handles must still differ, or old would silently act on the new view.
  EXPECT_EQ(reused.id().slot, oldId.slot);
  EXPECT_FALSE(old.alive());
  EXPECT_EQ(old.name(), "");
  EXPECT_NE(old, reused);
  EXPECT_FALSE(old.parent());
  EXPECT_EQ(old.childCount(), 0u);
}

TEST_F(BadInput, DeepNestingIsRefusedBeforeItCanRunTheStackOut) {
  ViewRef parent = stage.root();
  int made = 0;
  // The bound only ends the loop if nothing is refused, and the check on made then fails. The
  // normal way out is the empty handle from createContainer().
  for (int i = 0; i < 100000; ++i) {
    ViewRef next = stage.createContainer(parent);
    if (!next) break;
    parent = next;
    ++made;
  }
  EXPECT_LT(made, 100000);
  stage.pointerDown({1, 1});  // these walk the whole depth
  // view and btn are children 0 and 1, so the chain of containers hangs at 2. It holds no look
  // anywhere, hence no box, and removing its top takes the whole chain along.
  EXPECT_FALSE(stage.root().childAt(2).bounds());
  stage.remove(stage.root().childAt(2));
  EXPECT_EQ(stage.liveViewCount(), 4u);  // the root, view with its kid, btn
}

// A pointer position that is not finite, or so far out that no screen has it, is refused like a
// matrix that is not finite: the pointer and a dragged view stay where they were.
TEST_F(BadInput, PointerPositionsMustBeFiniteAndInRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  stage.pointerDown({5, 5});
  view.startDrag();
  stage.pointerMove({6, 7});
  const double x = view.x(), y = view.y();
  const Point bad[] = {{inf, 0}, {0, -inf}, {nan, 1}, {1e308, 1e308}, {-2e9, 0}};
  for (const Point& p : bad) {
    diagnostics.clear();
    stage.pointerMove(p);
    stage.pointerDown(p);
    stage.pointerUp(p);
    EXPECT_EQ(diagnostics.size(), 3u) << p.x << "," << p.y;
    EXPECT_EQ(view.x(), x);
    EXPECT_EQ(view.y(), y);
    EXPECT_EQ(stage.pointer().x, 6);
  }
  // In range, but the dragged view's parent shrinks it past what a double holds.
  ViewRef tiny = stage.createContainer(stage.root(), "tiny");
  // Moving to 9e8 inside a parent scaled by 1e-300 needs 9e8 / 1e-300 = 9e308, above the largest
  // double of about 1.8e308. The move must end with a single line and a finite x instead of
  // leaving inner at infinity.
  tiny.setScaleX(1e-300);
  ViewRef inner = stage.instantiate(lib, leaf, tiny, "inner");
  inner.startDrag();
  diagnostics.clear();
  stage.pointerMove({9e8, 0});
  EXPECT_TRUE(std::isfinite(inner.x()));
  EXPECT_EQ(diagnostics.size(), 1u);
}

}  // namespace
}  // namespace dressup::display

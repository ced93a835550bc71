/*
 * Pins down how a view moves between its states: which children are kept, removed or created, in
 * what order scripts run, and how playing, handlers and behaviours follow. The tests build small
 * symbol libraries, register scripts that log their arrivals, and then compare the log and the
 * tree with what is expected. Registration has to come before instantiate(), since creation
 * already runs the scripts. The last test covers the change log, through which a reader learns
 * what changed after a given revision.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

using namespace fixture;

// A panel whose three states place, back to front:
//   1: a (at 0,0), b, an anonymous leaf, btn (a button)
//   2: c (a holder with its own child d), a (at 10,0), the anonymous leaf, btn
//   3: a as another symbol, the anonymous leaf
// Behaviours on the panel, the holder and d log "class:state" on each arrival.
class Timeline : public ::testing::Test {
 protected:
  // Runs before each test, so each starts with its own stage, log and library. The tests pick the
  // symbols they need and instantiate them after the behaviours are in place.
  void SetUp() override {
    leaf = b.box("", 10, 10);
    other = b.box("", 5, 5);
    button = b.button("", look({rect(0, 0, 8, 8)}), look({rect(0, 1, 8, 9)}));
    d = b.box("d_cls", 4, 4);
    holder = b.view("holder_cls", {state(look({rect(0, 0, 6, 6)}), {place("d", d)})});
    panel = b.view(
        "panel_cls",
        {state({}, {place("a", leaf), place("b", leaf), place("", leaf), place("btn", button)}),
         state({}, {place("c", holder), place("a", leaf, 10, 0), place("", leaf),
                    place("btn", button)}),
         state({}, {place("a", other), place("", leaf)})});
    lib = b.done();
    for (std::string cls : {"panel_cls", "holder_cls", "d_cls"}) {
      // The factory and the script both copy cls, because they run long after the loop variable is
      // gone. The factory logs "make" when the behaviour is created, and the script logs later, on
      // arrival.
      stage.registerBehaviour(cls, [this, cls](ViewRef self) {
        log.push_back("make " + cls);
        return std::make_unique<Script>(
            self, [this, cls](ViewRef, int n) { log.push_back(cls + ":" + std::to_string(n)); });
      });
    }
    stage.setDiagnostics([this](std::string_view line) { diagnostics.emplace_back(line); });
  }

  // Lists child names back to front. Anonymous children appear as empty strings, so they still
  // hold their place in the comparison.
  std::vector<std::string> names(ViewRef v) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < v.childCount(); ++i) out.push_back(v.childAt(i).name());
    return out;
  }

  LibraryBuilder b;
  SymbolIndex leaf = 0, other = 0, button = 0, d = 0, holder = 0, panel = 0;
  LibraryPtr lib;
  Stage stage;
  std::vector<std::string> log, diagnostics;
};

TEST_F(Timeline, ConstructionBuildsTheTreeThenRunsScriptsParentsFirst) {
  ViewRef top = stage.instantiate(lib, holder, stage.root(), "top");
  // Both behaviours are made before the first script runs, so a parent's script can already reach
  // its children.
  EXPECT_EQ(log,
            (std::vector<std::string>{"make holder_cls", "make d_cls", "holder_cls:1", "d_cls:1"}));
  // Hides the fixture's d, which is the symbol index and not the view.
  ViewRef d = top.child("d");
  EXPECT_TRUE(d.behaviour());
  EXPECT_EQ(d.className(), "d_cls");
  EXPECT_EQ(stage.root().find("top/d"), d);
  // A path step that starts with "@" looks up a class name instead of a view name, and an empty
  // path gives the view itself.
  EXPECT_EQ(stage.root().find("@holder_cls/d"), d);
  EXPECT_EQ(stage.root().find("@d_cls"), d);
  EXPECT_EQ(d.find(""), d);
}

TEST_F(Timeline, EnteringAStateKeepsRemovesAndCreatesChildren) {
  ViewRef p = stage.instantiate(lib, panel, stage.root(), "panel");
  // These handles are taken in state 1, so the comparisons below tell a kept view from a new one
  // with the same name.
  ViewRef a = p.child("a"), bView = p.child("b"), anon = p.childAt(2), btn = p.child("btn");
  ViewRef code = stage.createContainer(p, "code");
  int presses = 0;
  EXPECT_TRUE(btn.on(events::kPress, {"count", [&] { ++presses; }}));
  a.setVisible(false);
  ColorTransform tint;
  tint.ro = 100;
  a.setColorTransform(tint);
  // Drops the creation entries, so the log below holds only what entering state 2 caused.
  log.clear();

  ASSERT_TRUE(p.showState(2));
  // State 2 asks for c, a, the anonymous leaf and btn. The code-made container is in no state's
  // list and stays in front of them.
  EXPECT_EQ(names(p), (std::vector<std::string>{"c", "a", "", "btn", "code"}));
  EXPECT_EQ(p.child("a"), a);  // kept, with what code did to it
  EXPECT_FALSE(a.visible());
  EXPECT_EQ(a.colorTransform(), tint);
  EXPECT_EQ(a.x(), 10);  // the position code never set follows the state's placement
  EXPECT_FALSE(bView.alive());
  EXPECT_EQ(p.childAt(2), anon);
  EXPECT_EQ(p.child("btn"), btn);
  // The handler survives because the button itself was kept.
  EXPECT_EQ(btn.handlerCount(events::kPress), 1u);
  // Own script first, then the new subtree's, parents first.
  EXPECT_EQ(log, (std::vector<std::string>{"make holder_cls", "make d_cls", "panel_cls:2",
                                           "holder_cls:1", "d_cls:1"}));

  // This position belongs to the object, not to the name: state 3 replaces a with a new view,
  // which starts at its placement's x of 0.
  a.setPosition(3, 4);
  ASSERT_TRUE(p.showState(3));
  EXPECT_EQ(names(p), (std::vector<std::string>{"a", "", "code"}));
  EXPECT_FALSE(a.alive());  // same name, another symbol: a new object
  EXPECT_EQ(p.child("a").x(), 0);
  EXPECT_FALSE(btn.alive());
  EXPECT_TRUE(code.alive());

  // State 3 has no btn, so the old button died there, and coming back to state 1 has to build
  // another.
  ASSERT_TRUE(p.showState(1));
  ViewRef again = p.child("btn");
  EXPECT_TRUE(again.alive());
  EXPECT_NE(again, btn);
  EXPECT_EQ(again.handlerCount(events::kPress), 0u);  // re-created controls come without handlers
  EXPECT_EQ(names(p), (std::vector<std::string>{"a", "b", "", "btn", "code"}));
}

TEST_F(Timeline, CodeChangesToAKeptChildWinOverItsPlacement) {
  ViewRef p = stage.instantiate(lib, panel, stage.root(), "panel");
  ViewRef a = p.child("a");
  a.setPosition(50, 60);
  EXPECT_TRUE(p.showState(2));
  // State 2 places a at 10, 0. That is ignored once code has set a position.
  EXPECT_EQ(a.x(), 50);
  EXPECT_EQ(a.y(), 60);
}

TEST_F(Timeline, CodeMadeChildrenStayInFrontInTheirOrder) {
  ViewRef p = stage.instantiate(lib, panel, stage.root(), "panel");
  stage.createContainer(p, "x");
  stage.instantiate(lib, leaf, p, "y");
  // There are six children, four placed and two made by code, so index 5 is the very front.
  // Entering state 2 moves a back among the placed children.
  EXPECT_TRUE(p.childAt(0).setIndex(5));  // a placed child moved to the front by code
  EXPECT_TRUE(p.showState(2));
  EXPECT_EQ(names(p), (std::vector<std::string>{"c", "a", "", "btn", "x", "y"}));
}

TEST_F(Timeline, AnonymousChildrenAreMatchedOnceEach) {
  // This symbol is added after SetUp() took lib from done(), so lib must still be the library that
  // the builder writes to.
  SymbolIndex twoAnon =
      b.view("", {state({}, {place("", leaf), place("", leaf)}), state({}, {place("", leaf)})});
  ViewRef v = stage.instantiate(lib, twoAnon, stage.root());
  ViewRef first = v.childAt(0), second = v.childAt(1);
  // Two anonymous leaves compete for one placement: the first is matched and kept, the second is
  // removed.
  EXPECT_TRUE(v.showState(2));
  ASSERT_EQ(v.childCount(), 1u);
  EXPECT_EQ(v.childAt(0), first);
  EXPECT_FALSE(second.alive());
  EXPECT_TRUE(v.showState(1));
  // Back in state 1, the survivor fills the first placement only. It can't be matched again, so
  // the second placement gets a new view.
  EXPECT_EQ(v.childAt(0), first);
  EXPECT_NE(v.childAt(1), second);
}

TEST_F(Timeline, ACreationScriptOvertakenByACommandDoesNotRun) {
  // The parent's script sends its new child to state 2 before the child's creation script would
  // run: the child has arrived at 2 since, so its stale arrival at 1 is dropped.
  SymbolIndex twoStates = b.view("child_cls", {state({}), state({})});
  SymbolIndex parent = b.view("parent_cls", {state({}, {place("kid", twoStates)})});
  std::vector<std::string> order;
  bind(stage, "child_cls", [&](ViewRef, int n) { order.push_back("kid:" + std::to_string(n)); });
  bind(stage, "parent_cls", [&](ViewRef self, int n) {
    order.push_back("parent:" + std::to_string(n));
    EXPECT_TRUE(self.child("kid").showState(2));
  });
  stage.instantiate(lib, parent, stage.root());
  // "kid:1" is missing because showState(2) ran the kid's script at once, inside the parent's.
  EXPECT_EQ(order, (std::vector<std::string>{"parent:1", "kid:2"}));
}

TEST(Playing, ViewsPlayFromCreationWrapAndRunEachArrivalsScript) {
  LibraryBuilder b;
  SymbolIndex three = b.view("three", {state({}), state({}), state({})});
  SymbolIndex single = b.view("single", {state({})});
  auto lib = b.done();
  Stage stage;
  std::vector<int> arrivals;
  // Bound before the view exists, so the list also catches the arrival at state 1 on creation.
  bind(stage, "three", [&](ViewRef, int n) { arrivals.push_back(n); });

  ViewRef one = stage.instantiate(lib, single, stage.root());
  // The view with one state never counts as playing, and a tick leaves it where it is.
  EXPECT_FALSE(stage.anyPlaying());
  stage.tick();
  EXPECT_EQ(one.state(), 1);

  ViewRef v = stage.instantiate(lib, three, stage.root());
  EXPECT_TRUE(v.playing());
  EXPECT_TRUE(stage.anyPlaying());
  for (int i = 0; i < 4; ++i) stage.tick();
  // Creation gives 1, and the four ticks give 2, 3, then 1 after the wrap, and 2.
  EXPECT_EQ(arrivals, (std::vector<int>{1, 2, 3, 1, 2}));

  v.hold();
  EXPECT_FALSE(stage.anyPlaying());
  stage.tick();
  EXPECT_EQ(v.state(), 2);
  v.play();
  stage.tick();
  EXPECT_EQ(v.state(), 3);

  // Every arrival runs the script, the current state included; showing a state holds.
  arrivals.clear();
  EXPECT_TRUE(v.showState(3));
  EXPECT_TRUE(v.showState(3));
  EXPECT_EQ(arrivals, (std::vector<int>{3, 3}));
  EXPECT_FALSE(v.playing());
  EXPECT_FALSE(stage.anyPlaying());

  stage.remove(v);
  EXPECT_FALSE(stage.anyPlaying());
  v.play();  // dead: nothing starts
  EXPECT_FALSE(stage.anyPlaying());
}

TEST(Playing, ATickUsesThePlayingViewsFoundAtItsStart) {
  LibraryBuilder b;
  SymbolIndex two = b.view("two", {state({}), state({})});
  auto lib = b.done();
  Stage stage;
  // These stay empty until instantiate() returns, after the creation script has already run. The
  // script therefore can't take a view for first while it is being created.
  ViewRef first, second, third, made;
  bind(stage, "two", [&](ViewRef self, int n) {
    // Acts in the first tick only: first goes from 1 to 2 there and wraps to 1 in the second, so
    // no further view is made.
    if (self == first && n == 2) {
      second.hold();
      stage.remove(third);
      made = stage.instantiate(lib, two, stage.root());
    }
  });
  first = stage.instantiate(lib, two, stage.root());
  second = stage.instantiate(lib, two, stage.root());
  third = stage.instantiate(lib, two, stage.root());
  stage.tick();
  EXPECT_EQ(first.state(), 2);
  EXPECT_EQ(second.state(), 1);  // held by an earlier script of the same tick
  EXPECT_FALSE(third.alive());
  EXPECT_EQ(made.state(), 1);  // made during the tick: moves from the next one on
  stage.tick();
  // The view has joined the playing ones by now and moves from 1 to 2.
  EXPECT_EQ(made.state(), 2);
}

TEST(Wiring, StaysIdempotentOverManyArrivals) {
  LibraryBuilder b;
  SymbolIndex button = b.button("", look({rect(0, 0, 10, 10)}), look({rect(0, 0, 10, 10)}));
  SymbolIndex bar = b.view("bar", {state({}, {place("go", button)}), state({})});
  auto lib = b.done();
  Stage stage;
  int presses = 0;
  bind(stage, "bar", [&](ViewRef self, int n) {
    self.hold();
    if (n == 1) {
      // Handlers are told apart by event and name. Wiring "gobt" again on the same button succeeds
      // without adding a second handler.
      EXPECT_TRUE(self.child("go").on(events::kPress, {"gobt", [&] { ++presses; }}));
    }
  });
  ViewRef v = stage.instantiate(lib, bar, stage.root());
  // Shows the current state again, so the script runs 50 more times after the run at creation.
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(v.showState(1));
  EXPECT_EQ(v.child("go").handlerCount(events::kPress), 1u);
  // State 2 has no button, so each round removes it and builds a new one that starts without
  // handlers.
  for (int i = 0; i < 5; ++i) {  // re-created each time, wired again each time
    EXPECT_TRUE(v.showState(2));
    EXPECT_TRUE(v.showState(1));
  }
  EXPECT_EQ(v.child("go").handlerCount(events::kPress), 1u);
  // The point lies inside the 10 by 10 button. One press must count once, however often the script
  // has wired it.
  stage.pointerDown({5, 5});
  stage.pointerUp({5, 5});
  EXPECT_EQ(presses, 1);
}

TEST(Scripts, RunawayRecursionStopsAtTheDepthLimit) {
  LibraryBuilder b;
  SymbolIndex loop = b.view("loop", {state({})});
  auto lib = b.done();
  Stage stage;
  std::vector<std::string> diagnostics;
  stage.setDiagnostics([&](std::string_view line) { diagnostics.emplace_back(line); });
  int runs = 0;
  bind(stage, "loop", [&](ViewRef self, int) {
    // Showing the current state counts as an arrival, so each run starts another one inside itself
    // until showState() refuses.
    ++runs;
    (void)self.showState(1);  // refused once the depth limit is reached
  });
  ViewRef v = stage.instantiate(lib, loop, stage.root());
  // The wide bounds show that the recursion began and was cut off, without fixing the limit
  // itself.
  EXPECT_GT(runs, 1);
  EXPECT_LT(runs, 1000);
  EXPECT_TRUE(v.alive());
  // The refusal is reported as a diagnostic, and the view survives it.
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_NE(diagnostics.back().find("nested too deeply"), std::string::npos);

  // A handler that emits its own event stops the same way.
  int emits = 0;
  ViewRef root = stage.root();
  EXPECT_TRUE(root.on("ping", {"again", [&] {
                                 ++emits;
                                 root.emit("ping");
                               }}));
  root.emit("ping");
  EXPECT_GT(emits, 1);
  EXPECT_LT(emits, 1000);
}

TEST(Scripts, ExceptionsEndOnlyTheirOwnScript) {
  LibraryBuilder b;
  SymbolIndex kid = b.view("kid", {state({})});
  SymbolIndex top = b.view("top", {state({}, {place("k", kid)})});
  auto lib = b.done();
  Stage stage;
  std::vector<std::string> errors;
  stage.setErrorSink([&](std::string_view e) { errors.emplace_back(e); });
  bool kidRan = false;
  bind(stage, "top", [](ViewRef, int) { throw std::runtime_error("refused\nby the host"); });
  bind(stage, "kid", [&](ViewRef, int) { kidRan = true; });
  stage.instantiate(lib, top, stage.root());
  // The sink gets the exception's text unchanged, line break included. The child's script still
  // runs although its parent's threw.
  EXPECT_EQ(errors, (std::vector<std::string>{"refused\nby the host"}));
  EXPECT_TRUE(kidRan);
}

TEST(Behaviours, LiveAndDieWithTheirView) {
  LibraryBuilder b;
  SymbolIndex self = b.view("self", {state({})});
  auto lib = b.done();
  Stage stage;
  // Goes up in a behaviour's constructor and down in its destructor, so 0 means that each one made
  // has been destroyed.
  int alive = 0;
  struct Counted : Behaviour {
    explicit Counted(int& n, Stage& s, ViewRef v) : count(n), stage(s), self(v) { ++count; }
    ~Counted() override { --count; }
    void arrived(int) override { stage.remove(self); }  // removes its own view while running
    int& count;
    Stage& stage;
    ViewRef self;
  };
  stage.registerBehaviour("self",
                          [&](ViewRef v) { return std::make_unique<Counted>(alive, stage, v); });
  ViewRef v = stage.instantiate(lib, self, stage.root());
  // The creation script removed the view, so instantiate() returns a handle to a view that is
  // already dead. Its behaviour is gone as well, and only the root is left.
  EXPECT_FALSE(v.alive());
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(stage.liveViewCount(), 1u);
  {
    // Lives only in this block. Its behaviour leaves the view in place, so nothing but the stage's
    // destruction can bring the count back to 0.
    Stage other;
    other.registerBehaviour("self", [&](ViewRef) {
      struct Quiet : Behaviour {
        int& count;
        explicit Quiet(int& n) : count(n) { ++count; }
        ~Quiet() override { --count; }
        void arrived(int) override {}
      };
      return std::make_unique<Quiet>(alive);
    });
    // The same library serves a second stage.
    other.instantiate(lib, self, other.root());
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);  // the stage takes its behaviours with it
}

}  // namespace
}  // namespace dressup::display

namespace dressup::display {
namespace {

using namespace fixture;

// The change log tells a reader which views changed and how, or that it must look at everything.
TEST(ChangeLog, NamesEachChangedViewAndItsKindUntilItOverflows) {
  LibraryBuilder b;
  const SymbolIndex leaf = b.box("", 4, 4);
  const SymbolIndex two = b.view("", {state(look({rect(0, 0, 2, 2)})), state({})});
  Stage stage;
  ViewRef a = stage.instantiate(b.done(), leaf, stage.root(), "a");
  ViewRef s = stage.instantiate(b.done(), two, stage.root(), "s");
  EXPECT_TRUE(s.showState(1));
  std::vector<ViewChangeRecord> changes;
  // Taken after the setup, so the records made by instantiate() and the first showState() fall
  // outside the query.
  uint64_t since = stage.revision();
  a.setPosition(3, 4);
  a.setPosition(3, 4);  // no change, no record
  ColorTransform red;
  red.ro = 50;
  a.setColorTransform(red);
  EXPECT_TRUE(s.showState(2));
  a.setVisible(false);
  ASSERT_TRUE(stage.changesSince(since, changes));
  // Records come in the order of the calls, one for each real change. Showing a state with another
  // look gives Look, and hiding a view gives Tree.
  const std::vector<std::pair<ViewId, ViewChange>> expected{{a.id(), ViewChange::Matrix},
                                                            {a.id(), ViewChange::Color},
                                                            {s.id(), ViewChange::Look},
                                                            {a.id(), ViewChange::Tree}};
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(changes[i].view, expected[i].first) << i;
    EXPECT_EQ(changes[i].change, expected[i].second) << i;
  }
  changes.clear();
  // Asking from the current revision succeeds with nothing to report, which differs from the
  // refusals below.
  EXPECT_TRUE(stage.changesSince(stage.revision(), changes));
  EXPECT_TRUE(changes.empty());

  since = stage.revision();
  // The loop makes kChangeLogSize + 1 calls. The first moves a from 3, 4 to 0, 0 and the rest go
  // on by 1, so each leaves a record and the log overflows by one.
  for (size_t i = 0; i <= kChangeLogSize; ++i) a.setPosition(static_cast<double>(i), 0);
  EXPECT_FALSE(stage.changesSince(since, changes)) << "more than the log holds";
  EXPECT_FALSE(stage.changesSince(stage.revision() + 1, changes)) << "a revision yet to come";
}

}  // namespace
}  // namespace dressup::display

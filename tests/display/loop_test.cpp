#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/loop.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

using namespace fixture;

// The "blink" symbol has two states and plays as soon as it is instantiated, which is what makes
// display ticks due. The loop is declared after the stage because it is constructed from it.
class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    LibraryBuilder b;
    twoStates =
        b.view("blink", {state(look({rect(0, 0, 10, 10)})), state(look({rect(0, 0, 20, 20)}))});
    lib = b.done();
  }
  // "name@time" for each event, in the order the loop delivers them.
  std::function<void()> record(const std::string& name) {
    // The time is read when the event runs, not when record() is called. The name is copied
    // because the callback outlives the argument.
    return [this, name] { events.push_back(name + "@" + std::to_string(loop.now())); };
  }

  SymbolIndex twoStates = 0;
  LibraryPtr lib;
  Stage stage;
  EventLoop loop{stage};
  std::vector<std::string> events;
};

TEST_F(Loop, TimersTickTheirRepeatCountThenStopForGood) {
  // The second argument is the repeat count, and 0 means without end.
  TimerId three = loop.createTimer(100, 3, record("three"));
  TimerId forever = loop.createTimer(250, 0, record("forever"));
  EXPECT_EQ(loop.nextDueTime(), std::nullopt);  // created stopped
  loop.startTimer(three);
  loop.startTimer(forever);
  EXPECT_EQ(loop.nextDueTime(), 100);
  loop.advanceTo(1000);
  EXPECT_EQ(events, (std::vector<std::string>{"three@100", "three@200", "forever@250", "three@300",
                                              "forever@500", "forever@750", "forever@1000"}));
  EXPECT_EQ(loop.timerTicks(three), 3);
  EXPECT_EQ(loop.now(), 1000);
  loop.startTimer(three);  // finished: stays stopped
  loop.stopTimer(forever);
  EXPECT_EQ(loop.nextDueTime(), std::nullopt);

  // A stopped timer starts again one whole interval later.
  events.clear();
  loop.advanceTo(1100);
  loop.startTimer(forever);
  loop.advanceTo(1400);
  // 1100 + 250 = 1350. Had the timer kept its old rhythm of 250, 500, 750, it would have ticked at
  // 1250.
  EXPECT_EQ(events, (std::vector<std::string>{"forever@1350"}));
  // An interval of 0 or a negative repeat count makes no timer and gives back an empty id.
  EXPECT_FALSE(loop.createTimer(0, 1, [] {}));
  EXPECT_FALSE(loop.createTimer(10, -1, [] {}));
}

TEST_F(Loop, TasksRunAsLaterEventsAndTiesKeepTheirOrder) {
  loop.setFrameRate(10);  // display ticks every 100 ms
  bind(stage, "blink", [&](ViewRef, int n) {
    if (n == 2) events.push_back("display@" + std::to_string(loop.now()));
  });
  stage.instantiate(lib, twoStates, stage.root());
  TimerId first = loop.createTimer(100, 1, [&] {
    events.push_back("first@" + std::to_string(loop.now()));
    loop.post(record("posted by first"));
  });
  TimerId second = loop.createTimer(100, 1, record("second"));
  loop.startTimer(first);
  loop.startTimer(second);

  // True only while post() is running, so a task run at once, instead of queued, would log a
  // different text.
  bool inside = true;
  loop.post(
      [&] { events.push_back(inside ? "ran inside post" : "task@" + std::to_string(loop.now())); });
  inside = false;
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(loop.nextDueTime(), 0);

  loop.advanceTo(100);
  // At 100 the task posted by the first timer runs before the second timer, which was already due.
  // The display tick comes last among the events of that time.
  EXPECT_EQ(events, (std::vector<std::string>{"task@0", "first@100", "posted by first@100",
                                              "second@100", "display@100"}));
}

TEST_F(Loop, TimerCallbacksMayMakeAndStopTimers) {
  TimerId other;
  TimerId maker = loop.createTimer(10, 2, [&] {
    if (!other) {
      other = loop.createTimer(5, 0, record("other"));
      loop.startTimer(other);
    } else {
      // At 20 both timers are due and the maker goes first. Stopping the other one withdraws the
      // tick it had pending for that same time.
      loop.stopTimer(other);
    }
  });
  loop.startTimer(maker);
  loop.advanceTo(100);
  EXPECT_EQ(events, (std::vector<std::string>{"other@15"}));  // started at 10, stopped at 20
}

TEST_F(Loop, DisplayTicksComeOnlyWhileSomethingPlays) {
  loop.setFrameRate(24);
  // Each tick moves the one view to its other state: a change each.
  const auto changes = [&, start = stage.revision()] { return stage.revision() - start; };
  loop.advanceTo(1000);
  EXPECT_EQ(loop.nextDueTime(), std::nullopt);
  EXPECT_EQ(changes(), 0u);

  ViewRef v = stage.instantiate(lib, twoStates, stage.root());
  const uint64_t built = changes();
  EXPECT_EQ(loop.nextDueTime(), 1042);  // one period after it started playing
  loop.advanceTo(1041);
  EXPECT_EQ(v.state(), 1);
  loop.advanceTo(2000);  // frames at 1042, 1083, 1125, ... 2000: 24 in a second, no drift
  EXPECT_EQ(v.state(), 24 % 2 + 1);
  EXPECT_EQ(changes() - built, 24u);

  v.hold();
  const uint64_t held = changes();
  loop.advanceTo(3000);
  EXPECT_EQ(changes(), held);
  EXPECT_EQ(loop.nextDueTime(), std::nullopt);

  // Something that starts playing inside an event gets its first tick a period later.
  loop.post([&] { v.play(); });
  loop.advanceTo(3000);
  EXPECT_EQ(loop.nextDueTime(), 3042);
}

// A loop of six states whose frames repeat a look: 1 and 2 place the spark alike, 3 moves it, 4
// to 6 place it as 3 does. Only the ticks into 3 and back into 1 change what shows.
TEST_F(Loop, TheNextChangeIsTheFirstTickThatMovesToAnotherLook) {
  LibraryBuilder b;
  SymbolIndex spark = b.box("spark", 4, 4);
  auto at = [&](double x) { return state(Look{}, {place("spark", spark, x, 0)}); };
  SymbolIndex twinkle = b.view("twinkle", {at(0), at(0), at(9), at(9), at(9), at(9)});
  SymbolIndex scripted = b.view("scripted", {at(0), at(0)});
  LibraryPtr repeats = b.done();
  loop.setFrameRate(25);  // a tick every 40 ms

  ViewRef v = stage.instantiate(repeats, twinkle, stage.root());
  EXPECT_EQ(loop.nextDueTime(), 40);
  EXPECT_EQ(loop.nextChangeDueTime(), 80);  // the tick into state 3
  loop.advanceTo(80);                       // both ticks run, in order
  EXPECT_EQ(v.state(), 3);
  EXPECT_EQ(loop.nextChangeDueTime(), 80 + 4 * 40);  // 3 to 6 alike, then back into 1

  // A timer comes first; a held view never wakes the loop; a view with a script wakes it at
  // every tick, whatever its states look like.
  TimerId t = loop.createTimer(50, 1, [] {});
  loop.startTimer(t);
  EXPECT_EQ(loop.nextChangeDueTime(), 130);
  loop.advanceTo(130);
  v.hold();
  EXPECT_EQ(loop.nextChangeDueTime(), std::nullopt);
  int arrivals = 0;
  bind(stage, "scripted", [&](ViewRef, int) { ++arrivals; });
  stage.instantiate(repeats, scripted, stage.root());
  EXPECT_EQ(loop.nextChangeDueTime(), loop.nextDueTime());
  loop.advanceTo(loop.nextDueTime().value());
  EXPECT_EQ(arrivals, 2);  // created at 1, then 2
}

// Frames that never change are looked ahead only so far: the loop still wakes now and then, so
// that a long sleep leaves few ticks to catch up with.
TEST_F(Loop, ALoopThatNeverChangesIsLookedAheadOnlySoFar) {
  LibraryBuilder b;
  SymbolIndex spark = b.box("spark", 4, 4);
  SymbolIndex still = b.view(
      "still", {state(Look{}, {place("spark", spark)}), state(Look{}, {place("spark", spark)})});
  LibraryPtr repeats = b.done();
  loop.setFrameRate(24);
  stage.instantiate(repeats, still, stage.root());
  const std::optional<TimeMs> due = loop.nextChangeDueTime();
  ASSERT_TRUE(due);
  EXPECT_GT(*due, 5000);
  EXPECT_LE(*due, 10000);
}

// Views that loop through their looks alone come back to where they were after whole loops, so a
// long advance passes over those: what timers see and where the views end are the same as when
// every tick runs (a script on the view makes it run every tick), the changes they make far fewer.
TEST(LoopSkipping, AnHourOfLoopsEndsAsWhenEveryTickRuns) {
  LibraryBuilder b;
  const SymbolIndex dot = b.box("dot", 2, 2);
  // Three looks, each placing the same child elsewhere; and a two-look view beside it.
  const SymbolIndex three =
      b.view("three", {state(look({rect(0, 0, 1, 1)}), {place("d", dot, 0)}),
                       state(look({rect(0, 0, 2, 2)}), {place("d", dot, 5)}),
                       state(look({rect(0, 0, 3, 3)}), {place("d", dot, 9)})});
  const SymbolIndex two =
      b.view("two", {state(look({rect(0, 0, 1, 1)})), state(look({rect(0, 0, 4, 4)}))});
  const LibraryPtr lib = b.done();
  struct Run {
    std::vector<std::string> seen;
    uint64_t changes = 0;  // what the ticks that ran changed
    int scripts = 0;
    std::string end;
  };
  const auto run = [&](bool scripted) {
    Run r;
    Stage stage;
    EventLoop loop(stage);
    if (scripted) bind(stage, "two", [&](ViewRef, int) { ++r.scripts; });
    ViewRef a = stage.instantiate(lib, three, stage.root());
    ViewRef c = stage.instantiate(lib, two, stage.root());
    // 40 s is 960 ticks at 24 a second: a tick falls due with each timer tick, and comes after it.
    const TimerId timer = loop.createTimer(40'000, 0, [&] {
      r.seen.push_back(std::to_string(loop.now()) + ":" + std::to_string(a.state()) + "," +
                       std::to_string(c.state()));
    });
    loop.startTimer(timer);
    const uint64_t start = stage.revision();
    loop.advanceTo(10'000);
    loop.advanceTo(3'600'000 + 10'000 + 17);
    r.end = std::to_string(a.state()) + "," + std::to_string(c.state()) + " at " +
            std::to_string(loop.now()) + ", next " +
            std::to_string(loop.nextDueTime().value_or(-1));
    r.changes = stage.revision() - start;
    return r;
  };
  const Run skipping = run(false), everyTick = run(true);
  EXPECT_EQ(skipping.seen, everyTick.seen);
  EXPECT_EQ(skipping.end, everyTick.end);
  EXPECT_EQ(skipping.seen.size(), 90u);
  EXPECT_GT(everyTick.scripts, 86'000);
  EXPECT_GT(everyTick.changes, 86'000u);
  EXPECT_LT(skipping.changes, 90u * 300);
}

TEST_F(Loop, InputIsOneEventEachAndAStepSeesOnlyWhatChanged) {
  std::vector<int> keys;
  loop.setKeyHandler([&](int code) {
    keys.push_back(code);
    if (code == keys::kMenu) loop.requestQuit();
  });
  ViewRef box = stage.instantiate(lib, twoStates, stage.root());
  box.hold();
  EXPECT_TRUE(box.on(events::kPress, {"move", [&] { box.setX(box.x() + 1); }}));

  loop.keyDown(65);
  EXPECT_TRUE(loop.step(0).changed);  // the instantiation before it
  loop.pointerDown({5, 5});
  EXPECT_TRUE(loop.step(0).changed);
  loop.pointerUp({5, 5});
  loop.pointerMove({50, 50});
  EXPECT_FALSE(loop.step(0).changed);
  EXPECT_FALSE(loop.quitRequested());
  loop.keyDown(keys::kMenu);
  EXPECT_EQ(keys, (std::vector<int>{65, keys::kMenu}));
  EXPECT_TRUE(loop.quitRequested());
  EXPECT_EQ(loop.now(), 0);

  loop.advanceTo(500);
  loop.advanceTo(100);  // time never goes back
  EXPECT_EQ(loop.now(), 500);
}

// A step reports each change once, whether an event made it, input between steps or a change made
// outside any event; the time never goes back.
TEST_F(Loop, AStepSaysWhatChangedSinceTheLastOne) {
  EXPECT_TRUE(loop.step(0).changed);  // the first step draws what there is
  EXPECT_FALSE(loop.step(0).changed);
  ViewRef box = stage.instantiate(lib, twoStates, stage.root());
  Step s = loop.step(10);
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(s.nextChangeDue, loop.nextChangeDueTime());
  EXPECT_EQ(s.nextChangeDue, 42);  // it plays from its creation at 0: a tick one period later
  box.hold();
  EXPECT_TRUE(box.on(events::kPress, {"move", [&] { box.setX(box.x() + 1); }}));
  EXPECT_EQ(loop.step(20).nextChangeDue, std::nullopt);  // held: nothing is due
  loop.pointerDown({5, 5});
  loop.pointerUp({5, 5});
  s = loop.step(5);
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(loop.now(), 20);
  EXPECT_FALSE(loop.step(30).changed);
  EXPECT_EQ(box.x(), 1);
}

TEST_F(Loop, ErrorsInCallbacksGoToTheSinkAndTheLoopGoesOn) {
  std::vector<std::string> errors;
  // The sink receives a view of the text, so a string of its own is kept for the check afterwards.
  stage.setErrorSink([&](std::string_view e) { errors.emplace_back(e); });
  loop.post([] { throw std::runtime_error("task failed"); });
  loop.post(record("next"));
  loop.advanceTo(0);
  EXPECT_EQ(errors, (std::vector<std::string>{"task failed"}));
  EXPECT_EQ(events, (std::vector<std::string>{"next@0"}));
}

}  // namespace
}  // namespace dressup::display

// A seeded monkey through the play driver, the driver's own edge cases, and a check that holds
// for every game test in this program: the runtime reported no diagnostic that the test did not
// expect (a refused command or a failed lookup is a fault of the game or of its package).

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

using ::testing::ElementsAre;

// Diagnostics that a test left unclaimed, with the test they came from; reported as a failure
// once the tests have run.
std::vector<std::string> unclaimed;

class DiagnosticsListener : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    auto& lines = unexpectedDiagnostics();
    for (const std::string& line : lines)
      unclaimed.push_back(std::string(test.test_suite_name()) + "." + test.name() + ": " + line);
    lines.clear();
  }
};

class NoUnexpectedDiagnostics : public ::testing::Environment {
 public:
  void SetUp() override {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DiagnosticsListener);
  }
  void TearDown() override {
    for (const std::string& line : unclaimed) ADD_FAILURE() << "unexpected diagnostic: " << line;
  }
};

[[maybe_unused]] ::testing::Environment* const kNoUnexpectedDiagnostics =
    ::testing::AddGlobalTestEnvironment(new NoUnexpectedDiagnostics);

const char* const kTabs[] = {"hair_bt",  "hl_bt",    "eye_bt",     "eyeshadow_bt",
                             "lips_bt",  "tops_bt",  "bottoms_bt", "shoes_bt",
                             "socks_bt", "dress_bt", "extra_bt",   "skintone_bt"};

bool isTab(const std::string& name) {
  for (const char* tab : kTabs)
    if (name == tab) return true;
  return false;
}

// The panel's named members that show, apart from the tabs.
std::set<std::string> shownMembers(display::ViewRef panel) {
  std::set<std::string> out;
  for (size_t i = 0; i < panel.childCount(); ++i) {
    display::ViewRef c = panel.childAt(i);
    if (!c.name().empty() && c.visible() && !isTab(c.name())) out.insert(c.name());
  }
  return out;
}

// What is wrong with the tree below `v`, or empty: every state within its count, every position
// and scale finite.
std::string treeFault(display::ViewRef v, const std::string& path) {
  if (v.stateCount() > 0 && (v.state() < 1 || v.state() > v.stateCount()))
    return path + " shows state " + std::to_string(v.state()) + " of " +
           std::to_string(v.stateCount());
  for (double value : {v.x(), v.y(), v.scaleX(), v.scaleY()})
    if (!std::isfinite(value)) return path + " has a position or scale that is not finite";
  for (size_t i = 0; i < v.childCount(); ++i) {
    display::ViewRef c = v.childAt(i);
    std::string fault = treeFault(c, path + "/" + (c.name().empty() ? "@" : c.name()));
    if (!fault.empty()) return fault;
  }
  return {};
}

class MonkeyTest : public GameTest {
 protected:
  // Each tab's group, as the panel shows it when the tab is pressed.
  std::vector<std::set<std::string>> groups() {
    std::vector<std::set<std::string>> out;
    for (const char* tab : kTabs) {
      ok(std::string("press main_menu/") + tab);
      out.push_back(shownMembers(view("main_menu")));
    }
    ok("press main_menu/hair_bt");
    return out;
  }

  void checkInvariants(const std::vector<std::set<std::string>>& groupOf, int action) {
    SCOPED_TRACE("after action " + std::to_string(action));
    ASSERT_EQ(treeFault(session().sceneRoot(), "StageRoot"), "");
    // The shown members belong to one group (a group shows with its tab, alone).
    const std::set<std::string> shown = shownMembers(view("main_menu"));
    int holding = 0;
    for (const auto& group : groupOf) {
      if (std::includes(group.begin(), group.end(), shown.begin(), shown.end())) ++holding;
    }
    EXPECT_TRUE(shown.empty() || holding == 1) << shown.size() << " members shown";
    // A release where the pointer is ends any drag; then the sound button toggles once per click.
    const display::Point at = session().toGame(session().stage().pointer());
    run("up " + std::to_string(at.x) + " " + std::to_string(at.y));
    const int before = state("play_stop");
    ok("click mySoundButton");
    EXPECT_EQ(state("play_stop"), 3 - before);
    ok("click mySoundButton");
    EXPECT_EQ(state("play_stop"), before);
  }
};

// Random presses, moves, releases, keys and time from a fixed seed: 100 000 actions, the
// invariants after every thousand. The menu key is left out: it ends the game.
TEST_F(MonkeyTest, HundredThousandActionsKeepTheGameWhole) {
  startDressing();
  const std::vector<std::set<std::string>> groupOf = groups();
  std::mt19937 random(20261224);
  std::uniform_real_distribution<double> x(-20, 820), y(-20, 620);
  std::uniform_int_distribution<int> kind(0, 99), ms(0, 500), key(0, 300);
  for (int action = 1; action <= 100'000; ++action) {
    const int k = kind(random);
    const std::string point = std::to_string(x(random)) + " " + std::to_string(y(random));
    if (k < 30) {
      run("down " + point);
    } else if (k < 60) {
      run("move " + point);
    } else if (k < 88) {
      run("up " + point);
    } else if (k < 96) {
      run("advance " + std::to_string(ms(random)));
    } else if (k < 98) {
      run("key back");
    } else {
      run("key " + std::to_string(key(random)));
    }
    if (action % 1000 == 0) {
      checkInvariants(groupOf, action);
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(one("app"), "app running");
}

// The driver's answers where a command cannot do what it says.
TEST_F(GameTest, PlayDriverSaysWhyACommandFailed) {
  startDressing();
  EXPECT_THAT(run("advance 86400001"),
              ElementsAre("error: advance takes a whole number of ms from 0 to 86400000"));
  EXPECT_THAT(run("advance 9223372036854775807"),
              ElementsAre("error: advance takes a whole number of ms from 0 to 86400000"));
  EXPECT_THAT(run("drag main_menu/hair01 1e308 1e308"),
              ElementsAre("error: point 1e308 1e308 is out of range"));
  EXPECT_TRUE(std::isfinite(view("main_menu/hair01").x()));
  // A drag in progress brings its item under the next press.
  ok("press main_menu/tops_bt");
  ok("press main_menu/tops02");
  EXPECT_THAT(run("click main_menu/tops01"),
              ElementsAre(::testing::StartsWith("error: the press went to main_menu/tops02")));
  // Whole numbers are decimal: a leading zero is no octal, and 0x is for key codes alone.
  const struct {
    const char* command;
    display::TimeMs advanced;  // -1: refused
  } numbers[] = {{"advance 010", 10}, {"advance 0", 0},   {"advance 0x10", -1},
                 {"advance 08", 8},   {"advance +5", -1}, {"advance 1e3", -1}};
  for (const auto& n : numbers) {
    const display::TimeMs before = session().loop().now();
    const std::vector<std::string> out = run(n.command);
    if (n.advanced < 0) {
      EXPECT_THAT(out, ElementsAre(::testing::StartsWith("error: advance takes"))) << n.command;
    } else {
      EXPECT_THAT(out, ElementsAre()) << n.command;
      EXPECT_EQ(session().loop().now() - before, n.advanced) << n.command;
    }
  }
  EXPECT_THAT(run("key 0x40000003"), ElementsAre());
  EXPECT_THAT(run("key 013"), ElementsAre());
  EXPECT_THAT(run("shot /nonexistent/folder/x.png"),
              ElementsAre("error: could not write /nonexistent/folder/x.png: cannot create a "
                          "file in /nonexistent/folder: No such file or directory"));
}

TEST(PlayDriver, SaysWhyTheContentDidNotLoad) {
  const std::filesystem::path cut = tempPath("cut-Appli.pak");
  {
    std::ifstream in(appliPak(), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    bytes.pop_back();
    std::ofstream(cut, std::ios::binary) << bytes;
  }
  play::SessionOptions options = watched();
  options.content = cut;
  play::Session session(options);
  std::filesystem::remove(cut);
  EXPECT_THAT(session.run("get scenario"),
              ElementsAre(::testing::AllOf(
                  ::testing::StartsWith("error: the game scene has not loaded: "),
                  ::testing::HasSubstr(cut.string() + ": the package is damaged"))));
  // The scene alone is no Appli.pak: the shell wants the wrapper that carries it.
  options.content = std::filesystem::path(appliPak()).parent_path() / "scene.pak";
  play::Session scene(options);
  EXPECT_THAT(scene.run("get scenario"),
              ElementsAre(::testing::HasSubstr("the root class is 'StageRoot', not 'hulk'")));
}

}  // namespace
}  // namespace dressup::testing

/*
 * Runs a play session with text commands and reads back view states to test the credits panels,
 * the outbound buttons and the links checker. The first two tests use the default session, while
 * the links checker test builds its session from a table row giving the host kind and the probe
 * answer. Effects outside the scene are read from the requests the host platform recorded and from
 * the session's log.
 */
#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(GameTest, CreditsPanelsOpenAndCloseWithoutLimit) {
  start();
  for (int i = 0; i < 4; ++i) {
    ok("press credits_mc/credits_bt");
    EXPECT_EQ(state("credits_mc"), 2);
    ok("press credits_mc/closecredits_bt");
    EXPECT_EQ(state("credits_mc"), 1);
  }
  // Four open and close rounds must leave one press handler; a count that grew with each return to
  // state 1 would make one press run the handler several times.
  EXPECT_EQ(view("credits_mc/credits_bt").handlerCount(display::events::kPress), 1u);
  ok("press credits_mc/credits_bt");
  ok("press play_button/play_bt");  // the intro ends with the panel open
  EXPECT_EQ(state("credits_mc"), 3);
  // State 3 must also hold as time passes, not just right after the press.
  ok("advance 2000");
  EXPECT_EQ(state("credits_mc"), 3);

  ok("press other_menu/done_bt");
  const char* panel = "save_menu/credits02_mc";
  // The result screen's panel follows the same 1, 2, 1 cycle, with its own button names.
  for (int i = 0; i < 3; ++i) {
    ok(std::string("press ") + panel + "/credits02_bt");
    EXPECT_EQ(state(panel), 2);
    ok(std::string("press ") + panel + "/closecredits_bt");
    EXPECT_EQ(state(panel), 1);
  }
}

// Each outbound control takes its press and nothing follows: the scene reads the same after.
TEST_F(GameTest, OutboundPressesChangeNothing) {
  start();
  const char* controls[] = {"buythisdoll_mc/buythisdoll_bt",
                            "googleplay_mc/googleplay_bt",
                            "brimsel_logo_mc/brimsel_logo_bt",
                            "brimsel_mc/brimsel_bt",
                            "brimsel_mascot_mc/brimsel_mascot_bt",
                            "tollup_mc/tollup_bt",
                            "yir_mc/yir_bt"};
  // Paired with controls by index: a new control needs its handler name at the same position,
  // since the loop is bounded by controls alone.
  const char* handlers[] = {"buythisdollbt", "googleplaybt", "brimsellogobt", "brimselbt",
                            "brimselmbt",    "tollupbt",     "yirbt"};
  auto sceneLines = [&] {
    std::vector<std::string> lines;
    for (auto p : {"scenario/body", "credits_mc", "play_button", "main_menu", "other_menu",
                   "save_menu", "links_checker", "play_stop"})
      lines.push_back(one(std::string("get ") + p));
    return lines;
  };
  EXPECT_FALSE(view("play_button/googleplay_mc").playing());
  for (size_t i = 0; i < std::size(controls); ++i) {
    std::string path = std::string("play_button/") + controls[i];
    // Without this check, a control with no handler would also pass, because its press changes
    // nothing either.
    EXPECT_TRUE(view(path).hasHandler(display::events::kPress, handlers[i])) << path;
    auto before = sceneLines();
    ok("press " + path);
    // Releases the pointer before the comparison, so the next control starts from a finished
    // press.
    ok("up 400 2");
    EXPECT_EQ(sceneLines(), before) << path;
  }
  EXPECT_TRUE(session().platform().host.requests().empty());
  EXPECT_TRUE(run("log").empty());
}

struct CheckerCase {
  const char* name;
  platform::HostKind host;
  const char* probe;
  bool probed;
  bool shown;
  // Compared whole and in order, so an empty list means that nothing may be logged.
  std::vector<std::string> log;
  friend void PrintTo(const CheckerCase& c, std::ostream* os) {
    *os << c.name << " (probe " << c.probe << ")";
  }
};

class LinksCheckerTest : public GameTest, public ::testing::WithParamInterface<CheckerCase> {};

TEST_P(LinksCheckerTest, ProbesOnlyOutsideTheStandalonePlayer) {
  const CheckerCase& c = GetParam();
  std::string error;
  std::vector<std::string_view> args = {"--probe", c.probe};
  auto options = play::parseOptions(args, error);
  // Must stop the test here, since options is dereferenced below.
  ASSERT_TRUE(options) << error;
  // The arguments carry only the probe answer; the host kind comes from the row.
  options->host = c.host;
  start(*options);
  EXPECT_FALSE(visible("links_checker"));
  EXPECT_EQ(state("links_checker"), 1);
  ok("advance 100");  // it passes state 1 at the next display tick
  EXPECT_EQ(state("links_checker"), 2);
  EXPECT_FALSE(view("links_checker").playing());
  EXPECT_EQ(visible("links_checker"), c.shown);
  EXPECT_EQ(run("log"), c.log);
  const auto& requests = session().platform().host.requests();
  EXPECT_EQ(requests.size(), c.probed ? 1u : 0u);
  if (c.probed) {
    EXPECT_EQ(requests[0], "");  // a request with no address
  }
  // The game goes on.
  ok("advance 1000");
  ok("press play_button/play_bt");
  EXPECT_TRUE(visible("main_menu"));
  // The same count as before shows that the probe is not repeated once play begins.
  EXPECT_EQ(session().platform().host.requests().size(), c.probed ? 1u : 0u);
}

// The standalone and testplayer rows use the same probe answer as refused, yet expect no request,
// so the host kind alone decides. Of the three browser rows, which each make one request, only
// refused shows the checker, and opened logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Hosts, LinksCheckerTest,
    ::testing::Values(
        CheckerCase{"standalone", platform::HostKind::Standalone, "security", false, false, {}},
        CheckerCase{"testplayer", platform::HostKind::TestPlayer, "security", false, false, {}},
        CheckerCase{"refused",
                    platform::HostKind::Browser,
                    "security",
                    true,
                    true,
                    {"42 log SECURITY ERROR::allowNetworking is disabled!",
                     "42 error SECURITY ERROR::allowNetworking is disabled!\\nError #2148: the "
                     "host does not let this content open web pages."}},
        CheckerCase{"failed",
                    platform::HostKind::Browser,
                    "fail",
                    true,
                    false,
                    {"42 log SECURITY::allowNetworking is OK!"}},
        CheckerCase{"opened", platform::HostKind::Browser, "ok", true, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dressup::testing

/*
 * Checks what surrounds the game proper: fitting the stage to the screen, the ad schedule, the
 * keys that quit and the report of a failed load. Most tests start a session through the fixture
 * and send it text commands, with `advance` moving its clock instead of waiting. The load failure
 * test goes below the session: it calls shell::startGame with its own headless platform and stage
 * and steps the loop by hand. The interstitial schedule is shared by three tests and counts from
 * the start, so it needs a session whose clock has not yet moved.
 */
#include <filesystem>
#include <fstream>

#include "engine/display/loop.h"
#include "engine/platform/headless/headless.h"
#include "shell/host.h"
#include "shell/main.h"
#include "tests/content/fixture.h"
#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

using ::testing::ElementsAre;

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The fit is the whole expected answer line.
struct FitCase {
  const char* name;
  platform::ScreenSize screen;
  const char* fit;
  friend void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name << " (" << c.screen.width << "x" << c.screen.height << ")";
  }
};

class FitTest : public GameTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, StretchesTheStageBelowTheBand) {
  play::SessionOptions options = watched();
  options.screen = GetParam().screen;
  start(options);
  EXPECT_EQ(one("fit"), GetParam().fit);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FitTest,
    ::testing::Values(FitCase{"exact", {800, 664}, "fit x=0 y=64 scaleX=1 scaleY=1"},
                      FitCase{"wide", {960, 544}, "fit x=0 y=64 scaleX=1.2 scaleY=0.8"},
                      FitCase{"tall", {480, 904}, "fit x=0 y=64 scaleX=0.6 scaleY=1.4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, ShellSetsUpTheScreenAndTheBannerOnce) {
  start();
  const auto& app = session().platform().app;
  EXPECT_TRUE(app.fullScreen());
  EXPECT_THAT(run("ads"),
              ElementsAre("0 setup " TEST_BANNER_ID, "0 banner adaptive_smart center top"));
}

TEST_F(GameTest, AFitIsNeverRepeated) {
  start();
  // A second fit would show up as scaleX 1.25 and scaleY 1.56, since 1000 / 800 = 1.25 and 936 /
  // 600 = 1.56.
  session().platform().app.setStageSize({1000, 1000});  // the device turns
  ok("advance 1000");
  EXPECT_EQ(one("fit"), "fit x=0 y=64 scaleX=1 scaleY=1");
}

// Three interstitials, at 40, 80 and 120 s from the start, whatever the content does.
void expectInterstitialSchedule(play::Session& session) {
  // One millisecond short of the first interstitial, so the ad log still holds just the setup and
  // the banner. The next step lands on 40000.
  session.run("advance 39999");
  EXPECT_EQ(session.run("ads").size(), 2u);
  session.run("advance 1");
  session.run("advance 80000");
  // The clock already stands at 120000, where the third is due; running on to 420000 shows that no
  // fourth follows.
  session.run("advance 300000");
  EXPECT_THAT(session.run("ads"),
              ElementsAre("0 setup " TEST_BANNER_ID, "0 banner adaptive_smart center top",
                          "40000 interstitial " TEST_INTERSTITIAL_ID " show=1",
                          "80000 interstitial " TEST_INTERSTITIAL_ID " show=1",
                          "120000 interstitial " TEST_INTERSTITIAL_ID " show=1"));
}

TEST_F(GameTest, InterstitialsAt40_80And120Seconds) {
  start();
  expectInterstitialSchedule(session());
}

TEST_F(GameTest, FailingInterstitialsAreDroppedAndRetried) {
  start();
  // Set after the start but before any time passes, so all three attempts throw. The ad log lists
  // each attempt, and the schedule must not shift.
  session().platform().ads.setInterstitialFailure(
      platform::headless::HeadlessAds::InterstitialFailure::Throw);
  expectInterstitialSchedule(session());
  EXPECT_TRUE(run("log").empty());
}

TEST(ShellWithoutContent, BannerInterstitialsAndMenuKeyGoOn) {
  for (const char* content : {"/nonexistent/Appli.pak", "corrupt"}) {
    SCOPED_TRACE(content);
    std::filesystem::path file = content;
    // "corrupt" is only a marker, replaced here by a file that exists but cannot be read as a
    // package. The other case has no file at all.
    if (file == "corrupt") {
      file = tempPath("corrupt-Appli.pak");
      std::ofstream(file) << "not a package";
    }
    play::SessionOptions options = watched();
    options.content = file;
    play::Session session(options);
    EXPECT_FALSE(session.sceneRoot());
    EXPECT_EQ(session.main().gameView().childCount(), 0u);
    // With no game to fit, the stage stays unscaled and y is 0 instead of 64.
    EXPECT_EQ(session.run("fit"), std::vector<std::string>{"fit x=0 y=0 scaleX=1 scaleY=1"});
    expectInterstitialSchedule(session);
    EXPECT_EQ(session.run("get scenario")[0].rfind("error: ", 0), 0u);
    EXPECT_TRUE(session.run("log").empty());
    session.run("key menu");
    EXPECT_EQ(session.run("app"), std::vector<std::string>{"app quit"});
  }
}

// A wrapper as the shell wants it, whose scene bytes are no package.
std::filesystem::path wrapperOfDamagedScene() {
  // Both names are set to the class the shell asks for, so the wrapper itself passes and the
  // failure comes from the scene inside it.
  pkg::PackageT package = content::fixture::scenePackage();
  package.root_class = "hulk";
  package.symbols[0]->class_name = "hulk";
  const std::filesystem::path file = tempPath("damaged-scene.pak");
  const std::vector<uint8_t> bytes = content::fixture::pack(package);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return file;
}

// The game tells the player nothing, but the program that started it learns why, once, as a
// later event: whether the file, the package or the scene inside it failed.
TEST(ShellLoadFailure, TheHostIsToldWhyOnce) {
  const std::filesystem::path corrupt = tempPath("corrupt.pak");
  std::ofstream(corrupt) << "not a package";
  const std::filesystem::path damagedScene = wrapperOfDamagedScene();
  // Each reason need only be part of the message. The last case hands over the bare scene package
  // as if it were the wrapper, so its root class is refused.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {"/nonexistent/Appli.pak", "/nonexistent/Appli.pak: No such file or directory"},
      {corrupt, corrupt.string() + ": the package is damaged"},
      {damagedScene, "the package is damaged"},
      {std::filesystem::path(appliPak()).parent_path() / "scene.pak",
       "Appli.pak's contract:1: the root class is 'StageRoot', not 'hulk'"}};
  for (const auto& [file, reason] : cases) {
    platform::headless::Platform platform;
    platform::Services services = platform.services();
    display::Stage stage;
    display::EventLoop loop(stage);
    // Declared before the game, like the platform, stage and loop, because the callback holds a
    // reference to it and must not outlive it.
    std::vector<std::string> told;
    const auto main = shell::startGame(
        loop, services,
        {.package = file, .onLoadFailed = [&](const std::string& why) { told.push_back(why); }});
    // The callback must not run inside startGame, where the caller does not yet hold the returned
    // game.
    EXPECT_TRUE(told.empty());
    // Further steps than one give a repeated report the chance to show; the clock is not moved on.
    for (int i = 0; i < 3; ++i) loop.step(loop.now());
    ASSERT_EQ(told.size(), 1u) << file;
    EXPECT_THAT(told[0], ::testing::HasSubstr(reason));
    EXPECT_EQ(main->loadFailure(), told[0]);
    EXPECT_EQ(main->gameLoaded(), file == damagedScene);  // the wrapper loaded, its scene not
  }
  std::filesystem::remove(corrupt);
  std::filesystem::remove(damagedScene);
}

TEST_F(GameTest, ALoadedGameHasNoFailure) {
  start();
  EXPECT_EQ(session().main().loadFailure(), std::nullopt);
}

TEST_F(GameTest, OnlyTheMenuKeyQuits) {
  start();
  // All these keys go to the same session, which must survive them; the menu key comes last
  // because it ends the run.
  for (const char* key : {"key back", "key 13", "key 27", "key 0x40000003"}) {
    ok(key);
    EXPECT_EQ(one("app"), "app running") << key;
  }
  ok("key menu");
  EXPECT_EQ(one("app"), "app quit");
}

TEST_F(GameTest, GameLoadedIsEmittedOnceAfterTheContentIsIn) {
  start();
  display::ViewRef game = session().main().gameView();
  EXPECT_EQ(game.childCount(), 1u);
  EXPECT_EQ(game.childAt(0).name(), "externalLoader");
  EXPECT_TRUE(session().main().gameLoaded());
  EXPECT_EQ(session().sceneRoot().className(), "StageRoot");
}

}  // namespace
}  // namespace dressup::testing

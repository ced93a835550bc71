/*
 * Checks the parts the game runs on without a screen: number formatting, recorders that stamp
 * lines with a clock, scripted random numbers, save dialogs and the log. Each test builds its own
 * objects and reads back what they recorded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/headless/headless.h"

namespace dressup::platform::headless {
namespace {

TEST(FormatNumber, ShortAndStable) {
  struct Case {
    double value;
    const char* text;
  };
  // Rounds to four decimals and drops trailing zeros: 0.123456 gives 0.1235 and 224.99999999997
  // gives 225. A value that rounds to zero loses its sign, so -0.00001 gives 0 and not -0.
  for (Case c : {Case{0, "0"}, Case{-0.0, "0"}, Case{1, "1"}, Case{-100, "-100"}, Case{1.2, "1.2"},
                 Case{0.8, "0.8"}, Case{224.99999999997, "225"}, Case{0.123456, "0.1235"},
                 Case{-0.00001, "0"}, Case{405.5, "405.5"}}) {
    EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
  }
}

TEST(Recorder, StampsLinesWithTheClock) {
  int64_t now = 0;
  // Captures now by reference, so a later assignment moves the time the recorder sees.
  Clock clock = [&] { return now; };
  HeadlessAds ads(clock);
  ads.setup("unit/1");
  now = 40000;
  ads.loadInterstitial("unit/2", true);
  EXPECT_EQ(ads.lines().lines(),
            (std::vector<std::string>{"0 setup unit/1", "40000 interstitial unit/2 show=1"}));
}

TEST(ScriptedRandom, GivesTheScriptThenTheFallback) {
  ScriptedRandom random;
  random.setValues({0.25, 0.75});
  EXPECT_EQ(random.next(), 0.25);
  EXPECT_EQ(random.next(), 0.75);
  EXPECT_EQ(random.next(), ScriptedRandom::kFallback);
  // Draws from the fallback count too: two scripted and one more.
  EXPECT_EQ(random.draws(), 3u);
}

TEST(SaveDialog, WritesTheWholeFileOrNothing) {
  auto folder = std::filesystem::temp_directory_path() / "dressup-headless-save";
  // The folder has a fixed name, so a run that broke off may have left files that would upset the
  // count below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  HeadlessSaveDialogs dialogs;
  auto dialog = dialogs.create();

  dialogs.setAnswer({folder / "a.jpg"});
  dialog->open({1, 2, 3}, "name.jpg");
  dialogs.setAnswer({});  // cancel
  dialog->open({4, 5}, "name.jpg");
  dialogs.setAnswer({folder / "missing-folder" / "b.jpg"});  // cannot be written
  dialog->open({6}, "name.jpg");

  ASSERT_EQ(dialogs.opened().size(), 3u);
  EXPECT_TRUE(dialogs.opened()[0].written);
  EXPECT_FALSE(dialogs.opened()[1].written);
  EXPECT_FALSE(dialogs.opened()[2].written);
  EXPECT_EQ(std::filesystem::file_size(folder / "a.jpg"), 3u);
  // Nothing else is left behind: no temporary file, nothing from the cancelled save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  std::filesystem::remove_all(folder);
}

TEST(HeadlessLog, KeepsLogAndErrorsInOrderOnOneLineEach) {
  int64_t now = 7;
  Clock clock = [&] { return now; };
  HeadlessLog log(clock);
  log.write("hello");
  // The line break is written as a backslash and an n, which keeps the error on one line.
  log.unhandled("first\nsecond");
  EXPECT_EQ(log.lines().lines(),
            (std::vector<std::string>{"7 log hello", "7 error first\\nsecond"}));
}

}  // namespace
}  // namespace dressup::platform::headless

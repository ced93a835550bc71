/*
 * Follows the player from the intro to the dressing screen and checks the sound toggle on the way.
 * Commands go in as text, and the results are read back as view states, visibility and the audio
 * log. In play_stop, state 1 goes with sound on and state 2 with sound muted.
 */
#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(GameTest, StartUpLeavesTheIntro) {
  start();
  EXPECT_THAT(run("audio"), ElementsAre("0 play TitleMusic pos=0 loops=9999"));
  EXPECT_EQ(state("play_stop"), 1);
  EXPECT_FALSE(view("play_stop").playing());  // held, not flickering between on and off
  EXPECT_EQ(doll().scaleX(), 2);
  EXPECT_EQ(doll().scaleY(), 2);
  for (const char* panel : {"main_menu", "other_menu", "save_menu"}) EXPECT_FALSE(visible(panel));
  EXPECT_EQ(state("play_button"), 1);
  EXPECT_EQ(state("credits_mc"), 1);
  EXPECT_EQ(state("scenario/logo_print"), 2);
  EXPECT_TRUE(view("mySoundButton").handCursor());
  // The intro picture plays through its looks.
  int before = state("intro_screen");
  ok("advance 100");
  EXPECT_NE(state("intro_screen"), before);
}

TEST_F(GameTest, SoundToggleMutesAndUnmutesOnClicksOnly) {
  start();
  // A press released elsewhere is no click.
  ok("press mySoundButton");
  ok("up 790 590");
  EXPECT_EQ(state("play_stop"), 1);
  ok("click mySoundButton");
  EXPECT_EQ(state("play_stop"), 2);
  ok("advance 5000");
  ok("click mySoundButton");
  EXPECT_EQ(state("play_stop"), 1);
  // Muting only changes the volume: the log has no stop and no second play, and the times show
  // that the 5000 passed between the clicks.
  EXPECT_THAT(run("audio"),
              ElementsAre("0 play TitleMusic pos=0 loops=9999", "0 volume 0", "5000 volume 1"));
  EXPECT_EQ(session().platform().audio.channels().at(0).volume, 1);
}

TEST_F(GameTest, SoundToggleWorksOnEveryScreen) {
  startDressing();
  ok("click mySoundButton");
  EXPECT_EQ(state("play_stop"), 2);
  ok("press other_menu/done_bt");
  ok("click mySoundButton");
  EXPECT_EQ(state("play_stop"), 1);
  // The three entries are the first play, the mute and the unmute; music restarted by a change of
  // screen would add a fourth.
  EXPECT_EQ(run("audio").size(), 3u);  // no second play
}

TEST_F(GameTest, WithoutASoundDeviceTheToggleStillFlipsTheIcon) {
  play::SessionOptions options = watched();
  options.audioDevice = false;
  start(options);
  ok("click mySoundButton");
  EXPECT_EQ(state("play_stop"), 2);
  // The play request is still logged, but the click adds no volume entry.
  EXPECT_THAT(run("audio"), ElementsAre("0 play TitleMusic pos=0 loops=9999"));
}

TEST_F(GameTest, PlayLeadsToTheDressingScreenOnThePress) {
  start();
  // Opening the credits first puts them in state 2, so the check below shows that play moves them
  // on to 3 even from there.
  ok("press credits_mc/credits_bt");
  EXPECT_EQ(state("credits_mc"), 2);
  ok("press play_button/play_bt");  // no release: the press alone acts
  EXPECT_EQ(state("play_button"), 2);
  EXPECT_EQ(state("intro_screen"), 2);
  EXPECT_EQ(state("credits_mc"), 3);
  EXPECT_EQ(doll().scaleX(), 1);
  EXPECT_EQ(doll().scaleY(), 1);
  for (const char* panel : {"main_menu", "other_menu", "save_menu"}) EXPECT_TRUE(visible(panel));
  EXPECT_EQ(state("other_menu"), 1);
  EXPECT_EQ(state("save_menu"), 1);
  // The late release and the time after it must not undo or repeat what the press did.
  ok("up 10 10");
  ok("advance 1000");
  EXPECT_EQ(state("intro_screen"), 2);  // held for the rest of the run
  EXPECT_EQ(state("play_button"), 2);
}

}  // namespace
}  // namespace dressup::testing

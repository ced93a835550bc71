// The stage snapshot on the real game: a game played some way, put back on a fresh game, shows
// the same screen and plays on the same way.

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "tests/game/game_test.h"

namespace dressup::testing {
namespace {

std::vector<uint8_t> frame(play::Session& session) {
  platform::ScreenSize size = session.platform().app.stageSize();
  render::Renderer renderer;
  render::Image image(size.width, size.height);
  renderer.drawFrame(session.stage(), image);
  const uint8_t* p = image.pixels();
  return {p, p + static_cast<size_t>(image.stride()) * static_cast<size_t>(image.height())};
}

struct Screen {
  std::string name;
  std::vector<std::string> commands;  // after start-up
  std::vector<std::string> then;      // what the player does next, in both games
};

TEST(StageSnapshot, AGamePutBackShowsTheSameScreenAndPlaysOn) {
  const std::vector<std::string> dressed = {
      "press play_button/play_bt", "press main_menu/tops_bt",       "drag main_menu/tops07 225 300",
      "press main_menu/hair_bt",   "press main_menu/hair_color_07", "click mySoundButton",
  };
  std::vector<std::string> result = dressed;
  result.push_back("press other_menu/done_bt");
  std::vector<std::string> face = dressed;
  face.push_back("click main_menu/lips_bt");
  const std::vector<Screen> screens = {
      {"intro", {}, {"press play_button/play_bt"}},
      {"dressing", dressed, {"press main_menu/shoes_bt", "press other_menu/done_bt"}},
      {"a face category open (zoom 2)", face, {"press main_menu/tops_bt"}},
      {"result", result, {"press save_menu/replay_bt", "press main_menu/bottoms_bt"}},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    play::SessionOptions options = watched();
    options.content = appliPak();
    play::Session played(options);
    for (const std::string& c : screen.commands) EXPECT_TRUE(played.run(c).empty()) << c;
    played.settle();
    const std::string text = played.stage().snapshot();

    // Another screen size: the shell fits the game to it, and the snapshot leaves that alone.
    play::SessionOptions other = options;
    other.screen = {960, 544};
    play::Session fresh(other);
    display::Stage::Restored restored = fresh.stage().restore(text);
    EXPECT_TRUE(restored.ok()) << restored.error << ", " << restored.missing << " missing";
    fresh.settle();
    EXPECT_EQ(fresh.stage().snapshot(), text);
    EXPECT_EQ(fresh.run("fit"), std::vector<std::string>{"fit x=0 y=64 scaleX=1.2 scaleY=0.8"});

    // The same screen, and the same game from here on, sound setting included.
    play::Session again(options);
    EXPECT_TRUE(again.stage().restore(text).ok());
    again.settle();
    EXPECT_TRUE(frame(again) == frame(played));
    for (const std::string& c : screen.then) {
      EXPECT_EQ(again.run(c), played.run(c)) << c;
    }
    again.settle();
    played.settle();
    EXPECT_EQ(again.stage().snapshot(), played.stage().snapshot());
    EXPECT_TRUE(frame(again) == frame(played));
    EXPECT_EQ(again.run("click mySoundButton"), played.run("click mySoundButton"));
    EXPECT_EQ(again.platform().audio.channels().at(0).volume,
              played.platform().audio.channels().at(0).volume);
  }
}

}  // namespace
}  // namespace dressup::testing

#include <optional>
#include <string>
#include <string_view>

#include "game/context.h"
#include "game/facts.h"
#include "game/scene.h"
#include "stage/stage_parts.h"

namespace dressup::stage {
namespace {

using display::ViewRef;

constexpr std::string_view kTitleMusic = "TitleMusic";
constexpr int kMusicLoops = 9999;

class StageRoot : public display::Behaviour {
 public:
  StageRoot(ViewRef self, game::Context& context)
      : self_(self), context_(context), library_(self.library()) {}

  void arrived(int state) override {
    if (state != 1) return;
    self_.hold();
    soundOn_ = true;
    startMusic();
    ViewRef button = self_.child("mySoundButton");
    game::wire(button, display::events::kClick, "toggleSound", [this] { toggleSound(); });
    button.setHandCursor(true);
    button.setChildrenPointerTargets(false);  // a click on an inner part is the button's
    game::setZoom(game::dollOf(self_), game::facts::kIntroZoom);
    for (std::string_view panel : game::facts::kPanels) self_.child(panel).setVisible(false);
    // Sound is on: the icon says so from the start instead of flickering through its two looks.
    // A refused state is in the stage's diagnostics already; the intro goes on without it, here and
    // below.
    (void)self_.child("play_stop").showState(1);
  }

  // The sound setting lives here and in the channel's volume; the icon is the tree's.
  std::string keptState() const override { return soundOn_ ? "sound=on" : "sound=off"; }
  void restoreKept(std::string_view kept) override {
    if (kept != "sound=on" && kept != "sound=off") return;
    const bool on = kept == "sound=on";
    if (on == soundOn_) return;
    soundOn_ = on;
    if (myChannel_) context_.services.audio.setVolume(*myChannel_, on ? 1.0 : 0.0);
  }

 private:
  void startMusic() {
    if (!library_) return;
    auto sound = library_->sounds.find(kTitleMusic);
    if (sound == library_->sounds.end()) return;
    myChannel_ = context_.services.audio.play(kTitleMusic, sound->second, 0, kMusicLoops);
  }

  void toggleSound() {
    // Without a channel (no sound device) the toggle still flips the flag and the icon.
    if (myChannel_) context_.services.audio.setVolume(*myChannel_, soundOn_ ? 0.0 : 1.0);
    soundOn_ = !soundOn_;
    (void)self_.child("play_stop").showState(soundOn_ ? 1 : 2);
  }

  ViewRef self_;
  game::Context& context_;
  const display::Library* library_;  // the stage keeps it alive
  bool soundOn_ = false;
  std::optional<platform::ChannelId> myChannel_;
};

// The play button (play_mc_189): takes the player from the intro to the dressing screen.
class PlayButton : public display::Behaviour {
 public:
  PlayButton(ViewRef self, game::Context&) : self_(self) {}

  void arrived(int state) override {
    if (state != 1) return;
    self_.hold();
    game::onPress(self_.child("play_bt"), "playbt2", [this] { playbt2(); });
  }

 private:
  void playbt2() {
    ViewRef root = game::stageRootOf(self_);
    (void)self_.showState(2);
    (void)root.child("intro_screen").showState(2);
    (void)root.child("credits_mc").showState(3);
    game::setZoom(game::dollOf(root), game::facts::kDressingZoom);
    for (std::string_view panel : game::facts::kPanels) root.child(panel).setVisible(true);
  }

  ViewRef self_;
};

}  // namespace

void registerStageRoot(const game::ContextPtr& context) {
  game::bind<StageRoot>(context, "StageRoot");
  game::bind<PlayButton>(context, "play_mc_189");
}

}  // namespace dressup::stage

#include "finish/finish.h"

#include <memory>
#include <span>

#include "doll/outfit.h"
#include "game/facts.h"
#include "game/scene.h"

#include "engine/render/renderer.h"

namespace dressup::finish {
namespace {

using display::ViewRef;
namespace facts = game::facts;

constexpr size_t kPictureCacheBytes = 16u << 20;

// A refused state is in the stage's diagnostics already; the screen goes on without it, here and
// below.
void showStates(ViewRef root, std::span<const facts::StateStep> steps) {
  for (const facts::StateStep& step : steps) (void)root.find(step.path).showState(step.state);
}

// The finish bar: shuffle, reset and done while dressing (state 1); its finished look (state 2).
class FinishBar : public display::Behaviour {
 public:
  FinishBar(ViewRef self, game::Context& context) : self_(self), context_(context) {}

  void arrived(int state) override {
    if (state != 1) return;
    self_.hold();
    ViewRef root = game::stageRootOf(self_);
    (void)root.child("save_menu").showState(1);
    game::onPress(self_.child("shuffle_bt"), "shuffleshuffle", [this] {
      doll::shuffle(game::dollOf(game::stageRootOf(self_)), context_.services.random);
    });
    game::onPress(self_.child("reset_bt"), "resetbt",
                  [this] { doll::reset(game::dollOf(game::stageRootOf(self_))); });
    game::onPress(self_.child("done_bt"), "done", [this] { done(); });
  }

 private:
  // The bar itself is one of the views that done moves to the result screen's state.
  void done() {
    ViewRef root = game::stageRootOf(self_);
    ViewRef doll = game::dollOf(root);
    root.child("main_menu").setVisible(false);
    doll.child("hit").setVisible(true);
    showStates(root, facts::kDoneStates);
    doll.setPosition(facts::kResultPosition.x, facts::kResultPosition.y);
    game::setZoom(doll, facts::kResultZoom);
  }

  ViewRef self_;
  game::Context& context_;
};

// The result panel: nothing wired while dressing (state 1); replay and more games (state 2).
class ResultPanel : public display::Behaviour {
 public:
  ResultPanel(ViewRef self, game::Context&) : self_(self) {}

  void arrived(int state) override {
    if (state == 1) {
      self_.hold();
    } else if (state == 2) {
      game::onPress(self_.child("replay_bt"), "replay", [this] { replay(); });
      game::onPress(self_.child("moregames_bt"), "moregamesbt", [] {});
    }
  }

 private:
  void replay() {
    ViewRef root = game::stageRootOf(self_);
    ViewRef doll = game::dollOf(root);
    root.child("main_menu").setVisible(true);
    doll.child("hit").setVisible(false);
    game::setZoom(doll, facts::kDressingZoom);
    doll.setPosition(facts::kDressingPosition.x, facts::kDressingPosition.y);
    showStates(root, facts::kReplayStates);
  }

  ViewRef self_;
};

// The picture button: draws what `scenario` shows into a JPEG and offers it to the save dialog.
class PictureButton : public display::Behaviour {
 public:
  PictureButton(ViewRef self, game::Context& context, std::shared_ptr<render::Renderer> renderer)
      : self_(self), context_(context), renderer_(std::move(renderer)) {}

  void arrived(int state) override {
    if (state != 1) return;
    saveDialog_ = context_.services.saveDialogs.create();
    game::onPress(self_.child("save_bt"), "savebt", [this] { savebt(); });
  }

 private:
  void savebt() {
    ViewRef scenario = game::stageRootOf(self_).child("scenario");
    (void)scenario.child("logo_print").showState(1);
    render::Image picture = renderer_->snapshot(scenario, kPictureWidth, kPictureHeight,
                                                display::Rgba{255, 255, 255, 255});
    auto bytes = context_.services.jpeg.encode(picture.view(), kPictureQuality);
    // An encoder or a dialog that fails ends the export quietly; the game goes on.
    if (!bytes || !saveDialog_) return;
    saveDialog_->open(std::move(*bytes), std::string(kPictureFileName));
  }

  ViewRef self_;
  game::Context& context_;
  std::shared_ptr<render::Renderer> renderer_;
  std::unique_ptr<platform::SaveDialog> saveDialog_;
};

}  // namespace

void registerBehaviours(const game::ContextPtr& context) {
  game::bind<FinishBar>(context, "other_menu_140");
  game::bind<ResultPanel>(context, "save_menu_150");
  // One renderer serves every picture of the run: its cache keeps the doll's looks between saves,
  // so a save rasterises only what changed since the last one.
  auto renderer = std::make_shared<render::Renderer>(
      render::RendererOptions{.cacheBudgetBytes = kPictureCacheBytes});
  context->loop.stage().registerBehaviour(
      "save_bt_mc_156", [context, renderer](ViewRef self) -> std::unique_ptr<display::Behaviour> {
        return std::make_unique<PictureButton>(self, *context, renderer);
      });
}

}  // namespace dressup::finish

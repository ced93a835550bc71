#include "shell/main.h"

#include "doll/doll.h"
#include "finish/finish.h"
#include "shell/ad_manager.h"
#include "shell/game.h"
#include "stage/stage.h"
#include "wardrobe/wardrobe.h"

namespace dressup::shell {

namespace {
constexpr display::TimeMs kInterstitialIntervalMs = 40000;
constexpr int kInterstitialCount = 3;
}  // namespace

game::ContextPtr registerGameBehaviours(display::EventLoop& loop, platform::Services& services) {
  auto context = std::make_shared<game::Context>(game::Context{loop, services});
  registerWrapper(context);
  stage::registerBehaviours(context);
  doll::registerBehaviours(context);
  wardrobe::registerBehaviours(context);
  finish::registerBehaviours(context);
  return context;
}

Main::Main(display::EventLoop& loop, platform::Services& services)
    : loop_(loop), services_(services) {
  context_ = registerGameBehaviours(loop, services);
  display::Stage& stage = loop_.stage();
  view_ = stage.createContainer(stage.root(), "Main");

  services_.app.enterInteractiveFullScreen();
  services_.app.alignTopLeft();
  services_.app.disableStageScaling();
  adManger_ = std::make_unique<AdManager>(services_.ads);
  // The Game's container is made as Main's child at once; the load it starts reports later.
  game_ = std::make_unique<Game>(loop_, view_, services_.app.installFolder());
  // Wiring a view made just now is never refused.
  (void)game_->view().on("gameLoaded",
                         display::Handler{"gameLoadedHandler", [this] { gameLoadedHandler(); }});
  timer_ =
      loop_.createTimer(kInterstitialIntervalMs, kInterstitialCount, [this] { timerHandler(); });
  game_->view().setPosition(0, 0);
  game_->view().setScaleX(1);
  game_->view().setScaleY(1);
  loop_.setKeyHandler([this](int keyCode) { deviceKeypress(keyCode); });
  init();
}

Main::~Main() {
  loop_.stopTimer(timer_);
  loop_.setKeyHandler({});
  game_.reset();
  loop_.stage().remove(view_);
}

display::ViewRef Main::gameView() const {
  return game_->view();
}

void Main::init() {
  adManger_->showBanner();
  loop_.startTimer(timer_);
}

void Main::deviceKeypress(int keyCode) {
  if (keyCode == display::keys::kMenu) services_.app.quit();
}

void Main::timerHandler() {
  adManger_->showInterstitial();
}

void Main::gameLoadedHandler() {
  if (fitted_) return;  // fitted once; later screen changes do not refit
  fitted_ = true;
  platform::ScreenSize screen = services_.app.stageSize();
  display::ViewRef game = game_->view();
  game.setScaleY((screen.height - AdManager::BANNER_HEIGHT) / Game::GAME_HEIGHT);
  game.setScaleX(screen.width / Game::GAME_WIDTH);
  game.setY(AdManager::BANNER_HEIGHT);
}

}  // namespace dressup::shell

#include "shell/main.h"

#include "doll/doll.h"
#include "finish/finish.h"
#include "shell/ad_manager.h"
#include "shell/game.h"
#include "shell/host.h"
#include "stage/stage.h"
#include "wardrobe/wardrobe.h"

namespace dressup::shell {

namespace {
// With three ticks, the requests fall about 40, 80 and 120 seconds after init() starts the timer.
constexpr display::TimeMs kInterstitialIntervalMs = 40000;
constexpr int kInterstitialCount = 3;
}  // namespace

game::ContextPtr registerGameBehaviours(display::EventLoop& loop, platform::Services& services,
                                        LoadFailed onSceneFailed) {
  auto context = std::make_shared<game::Context>(game::Context{loop, services});
  registerWrapper(context, std::move(onSceneFailed));
  stage::registerBehaviours(context);
  doll::registerBehaviours(context);
  wardrobe::registerBehaviours(context);
  finish::registerBehaviours(context);
  return context;
}

std::unique_ptr<Main> startGame(display::EventLoop& loop, platform::Services& services,
                                GameStart start) {
  std::filesystem::path package = std::move(start.package);
  if (package.empty()) package = services.app.installFolder() / kPackageFile;
  return std::make_unique<Main>(loop, services, package, std::move(start.onLoadFailed));
}

Main::Main(display::EventLoop& loop, platform::Services& services,
           const std::filesystem::path& package, LoadFailed onLoadFailed)
    : loop_(loop), services_(services), onLoadFailed_(std::move(onLoadFailed)) {
  // The behaviours may outlive Main in the stage's registry: they reach it only while it lives.
  auto loadFailed = [this, alive = std::weak_ptr<bool>(alive_)](const std::string& reason) {
    if (alive.lock()) this->loadFailed(reason);
  };
  context_ = registerGameBehaviours(loop, services, loadFailed);
  display::Stage& stage = loop_.stage();
  view_ = stage.createContainer(stage.root(), "Main");

  // Every backend draws from the screen's top-left corner, one stage pixel on one screen pixel:
  // there is no alignment to ask for and no platform scaling to switch off.
  services_.app.enterInteractiveFullScreen();
  adManager_ = std::make_unique<AdManager>(services_.ads);
  // The Game's container is made as Main's child at once.
  game_ = std::make_unique<Game>(loop_, view_, package, loadFailed);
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

// The timer and key handler capture `this`, so they are detached first. Destroying Game expires
// the token its load callbacks check, so a late load does nothing.
Main::~Main() {
  loop_.stopTimer(timer_);
  loop_.setKeyHandler({});
  game_.reset();
  loop_.stage().remove(view_);
}

display::ViewRef Main::gameView() const {
  return game_->view();
}

void Main::loadFailed(const std::string& reason) {
  loadFailure_ = reason;
  if (onLoadFailed_) onLoadFailed_(reason);
}

void Main::init() {
  adManager_->showBanner();
  loop_.startTimer(timer_);
}

void Main::deviceKeypress(int keyCode) {
  if (keyCode == display::keys::kMenu) services_.app.quit();
}

void Main::timerHandler() {
  adManager_->showInterstitial();
}

void Main::gameLoadedHandler() {
  if (fitted_) return;  // fitted once; later screen changes do not refit
  fitted_ = true;
  platform::ScreenSize screen = services_.app.stageSize();
  display::ViewRef game = game_->view();
  // Each axis is scaled on its own, so proportions may change: a 1600 x 1264 screen gives (1264 -
  // 64) / 600 = 2 and 1600 / 800 = 2, while a taller one stretches only the height.
  game.setScaleY((screen.height - AdManager::BANNER_HEIGHT) / Game::GAME_HEIGHT);
  game.setScaleX(screen.width / Game::GAME_WIDTH);
  game.setY(AdManager::BANNER_HEIGHT);
}

}  // namespace dressup::shell

#include "app/desktop_game.h"

#include "app/renderer_options.h"
#include "game/next_views.h"

#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/display/loop.h"
#include "engine/platform/sdl/desktop_services.h"
#include "engine/platform/sdl/held_audio.h"
#include "engine/platform/sdl/save_dialog.h"
#include "engine/render/renderer.h"
#include "shell/host.h"
#include "shell/main.h"

#ifndef DRESSUP_PLACEHOLDER_ADS
#define DRESSUP_PLACEHOLDER_ADS 0
#endif

namespace dressup::app {
namespace {

using platform::ScreenSize;
using ScreenFuture = std::shared_future<std::optional<ScreenSize>>;

// The game's application while the window opens, for a game started meanwhile: the window opens
// full screen, and the stage's size is the one the display says that window will have (asked
// for, the size waits until the display has said it). Once the window is open every call goes to
// the desktop's own.
class OpeningApplication final : public platform::Application {
 public:
  OpeningApplication(platform::Application& desktop, ScreenFuture screen)
      : desktop_(desktop), screen_(std::move(screen)) {}

  void enterInteractiveFullScreen() override {
    if (open_) desktop_.enterInteractiveFullScreen();
  }
  ScreenSize stageSize() const override {
    if (open_) return desktop_.stageSize();
    return screen_.get().value_or(ScreenSize{0, 0});
  }
  std::filesystem::path installFolder() const override { return desktop_.installFolder(); }
  void quit() override { desktop_.quit(); }
  bool quitting() const override { return desktop_.quitting(); }

  // Called with no thread of the game's start left running.
  void windowOpen() { open_ = true; }

 private:
  platform::Application& desktop_;
  ScreenFuture screen_;
  bool open_ = false;
};

// One start of the game: its display tree, loop and renderer, and the shell on them.
struct Play {
  explicit Play(size_t lookBytes) : renderer(desktopRendererOptions(lookBytes)) {}

  display::Stage stage;
  display::EventLoop loop{stage};
  render::Renderer renderer;
  std::unique_ptr<shell::Main> game;  // last: goes first

  // The shell started on the stage, with the stage's diagnostics in the log.
  void start(platform::Services& services, shell::LoadFailed onLoadFailed) {
    stage.setDiagnostics([&services](std::string_view line) { services.log.write(line); });
    shell::GameStart start;
    start.onLoadFailed = std::move(onLoadFailed);
    game = shell::startGame(loop, services, std::move(start));
  }
};

// The first frame drawn, while the window opens, for a screen of the size given, and let go: what
// is kept is its looks in the renderer's cache, so that the window's first frame only composes
// them. (Handing the picture itself to the window saved no time and made 4K drags slower.)
bool paintFirstFrame(Play& play, ScreenSize size) {
  if (size.width <= 0 || size.height <= 0) return false;
  render::Image frame(size.width, size.height);
  if (frame.width() == 0) return false;
  render::FrameStats stats;
  play.renderer.drawFrame(play.stage, frame, stats);
  return stats.drew;
}

bool sameSize(ScreenSize a, ScreenSize b) {
  return a.width == b.width && a.height == b.height;
}

// While SDL starts and the window opens (most of it waiting on the X server and the window
// manager), a thread starts the game and paints its first frame for the size the display gives.
// Only the shell's start and the renderer run there, on services that touch no window: what
// they would show or play is held until the window is open.
class EarlyStart {
 public:
  explicit EarlyStart(const platform::Services& desktop)
      : app_(desktop.app, screen_),
        services_{app_,         sounds_,     desktop.ads,    desktop.jpeg,  desktop.saveDialogs,
                  desktop.host, desktop.log, desktop.errors, desktop.random} {}
  ~EarlyStart() {
    told(std::nullopt);
    if (thread_.joinable()) thread_.join();
  }
  EarlyStart(const EarlyStart&) = delete;
  EarlyStart& operator=(const EarlyStart&) = delete;

  // Starts the game on `play` on a thread; where none can be made, nothing is started.
  void begin(Play& play) {
    try {
      thread_ = std::thread([this, &play] {
        play.start(services_, [this](const std::string& reason) { failures_.push_back(reason); });
        play.loop.step(play.loop.now());
        if (const std::optional<ScreenSize> size = screen_.get())
          painted_ = paintFirstFrame(play, *size);
      });
      ran_ = true;
    } catch (const std::system_error&) {
      // The game starts once the window is open.
    }
  }
  // The window's size as the display tells it before the window opens; the first call counts.
  void told(std::optional<ScreenSize> size) {
    if (!told_) screenPromise_.set_value(size);
    told_ = true;
  }
  // Once the window is open (or failed to): true when the game started early stands, its first
  // frame painted for a window of `windowSize`. From here on the services reach the window's.
  bool stands(ScreenSize windowSize) {
    told(std::nullopt);
    const bool started = thread_.joinable();
    if (started) thread_.join();
    app_.windowOpen();
    return started && painted_ && sameSize(windowSize, *screen_.get());
  }
  bool ran() const { return ran_; }  // a thread started a game
  // The game that stands takes the device for what it played meanwhile, and tells what failed.
  platform::Services& handOver(platform::Audio& device, const shell::LoadFailed& failed) {
    sounds_.attach(device);
    for (const std::string& reason : failures_) failed(reason);
    return services_;
  }

 private:
  std::promise<std::optional<ScreenSize>> screenPromise_;
  ScreenFuture screen_ = screenPromise_.get_future().share();
  bool told_ = false;
  OpeningApplication app_;
  platform::sdl::HeldAudio sounds_;
  platform::Services services_;
  std::vector<std::string> failures_;  // told once the window is open
  bool painted_ = false;
  bool ran_ = false;
  std::thread thread_;
};

platform::sdl::DesktopOptions desktopOptions(const DesktopGameHooks& hooks,
                                             platform::sdl::ChildSaveDialogs& dialogs) {
  platform::sdl::DesktopOptions options;
  options.desktopSaveDialogs = &dialogs;
  options.placeholderAds = DRESSUP_PLACEHOLDER_ADS != 0;
  options.installFolder = hooks.installFolder;
  options.fallbackScreen = shell::kNaturalScreen;
  options.devicesAfterFirstFrame = true;
  return options;
}

}  // namespace

int runDesktopGame(const DesktopGameHooks& hooks) {
  platform::sdl::ChildSaveDialogs dialogs;  // outlives the desktop, which polls it
  std::string error;
  auto desktop = platform::sdl::Desktop::create(desktopOptions(hooks, dialogs), error);
  if (!desktop) {
    std::fprintf(stderr, "dressup: %s\n", error.c_str());
    return 1;
  }
  platform::Services desktopServices = desktop->services();

  // The player sees why there is nothing to play; the maintainer reads it on standard error.
  bool cannotPlay = false;
  const auto toStderr = platform::sdl::stderrLines("dressup: the content did not load: ");
  auto loadFailed = [&](const std::string& reason) {
    toStderr(reason);
    cannotPlay = true;
    desktop->showNotice("Dress-up cannot start",
                        "The game's package did not load, so there is nothing to play:\n\n" +
                            reason +
                            "\n\nInstalling the game again may help. Close this message to quit.");
  };

  // A script's first input comes before the first frame: a scripted run starts the game once
  // the window is open.
  EarlyStart early(desktopServices);  // outlives the game, which may use its services
  auto play = std::make_unique<Play>(desktop->memoryForLooks());
  if (!hooks.script) early.begin(*play);
  const bool opened =
      desktop->openWindow(error, [&early](std::optional<ScreenSize> size) { early.told(size); });
  const bool stands = early.stands(desktopServices.app.stageSize());
  if (!opened) {
    std::fprintf(stderr, "dressup: %s\n", error.c_str());
    return 1;
  }
  // Where the display told no size, or the window manager gave another, the game starts again and
  // what the early one held goes with it.
  platform::Services& services =
      stands ? early.handOver(desktopServices.audio, loadFailed) : desktopServices;
  if (!stands) {
    if (early.ran()) play = std::make_unique<Play>(desktop->memoryForLooks());
    play->start(services, loadFailed);
  }
  display::Stage& stage = play->stage;
  render::Renderer& renderer = play->renderer;
  // Between events, what a press may show next is rasterised ahead, so that the press draws
  // from the cache. The list depends on the views it names and on which are shown: while only
  // other views move (a drag), the last one still holds and is not worked out again.
  desktop->setIdleWork([&](display::TimeMs sliceMs) {
    if (renderer.warmingHolds(stage)) return false;
    return renderer.warm(game::nextViews(stage), static_cast<double>(sliceMs));
  });
  if (hooks.afterPresent) desktop->setPresentHook([&] { hooks.afterPresent(stage, services); });
  const int status = desktop->run(play->loop, renderer, hooks.script);
  return cannotPlay ? 1 : status;
}

}  // namespace dressup::app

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

  // The start as the run's first turn makes it: the shell, then one step of the loop.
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

}  // namespace

int runDesktopGame(const DesktopGameHooks& hooks) {
  platform::sdl::ChildSaveDialogs dialogs;  // outlives the desktop, which polls it
  platform::sdl::DesktopOptions options;
  options.desktopSaveDialogs = &dialogs;
  options.placeholderAds = DRESSUP_PLACEHOLDER_ADS != 0;
  options.installFolder = hooks.installFolder;
  options.fallbackScreen = shell::kNaturalScreen;
  options.devicesAfterFirstFrame = true;
  std::string error;
  auto desktop = platform::sdl::Desktop::create(options, error);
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

  // While SDL starts and the window opens (most of it waiting on the X server and the window
  // manager), a thread starts the game and draws its first frame for the size the display gives.
  // Only the shell's start and the renderer run there, on services that touch no window: what
  // they would show or play is held until the window is open. A script's first input comes
  // before the first frame, so a scripted run starts the game once the window is open.
  std::promise<std::optional<ScreenSize>> screenPromise;
  const ScreenFuture screen = screenPromise.get_future().share();
  OpeningApplication openingApp(desktopServices.app, screen);
  platform::sdl::HeldAudio openingSounds;
  platform::Services openingServices{openingApp,
                                     openingSounds,
                                     desktopServices.ads,
                                     desktopServices.jpeg,
                                     desktopServices.saveDialogs,
                                     desktopServices.host,
                                     desktopServices.log,
                                     desktopServices.errors,
                                     desktopServices.random};
  std::vector<std::string> earlyFailures;  // told once the window is open
  auto play = std::make_unique<Play>(desktop->memoryForLooks());
  bool painted = false;
  std::thread opening;
  if (!hooks.script) {
    try {
      opening = std::thread([&] {
        play->start(openingServices, [&earlyFailures](const std::string& reason) {
          earlyFailures.push_back(reason);
        });
        play->loop.step(play->loop.now());
        if (const std::optional<ScreenSize> size = screen.get()) {
          painted = paintFirstFrame(*play, *size);
        }
      });
    } catch (const std::system_error&) {
      // No thread: the game starts once the window is open.
    }
  }
  bool told = false;
  const bool opened = desktop->openWindow(error, [&](std::optional<ScreenSize> size) {
    told = true;
    screenPromise.set_value(size);
  });
  if (!told) screenPromise.set_value(std::nullopt);
  const bool startedEarly = opening.joinable();
  if (startedEarly) opening.join();
  openingApp.windowOpen();
  if (!opened) {
    std::fprintf(stderr, "dressup: %s\n", error.c_str());
    return 1;
  }

  // The game started early stands where the window has the size it was fitted to; elsewhere (a
  // display that told no size, or a window manager that gave another) it starts again, and what
  // it held goes with it.
  const bool keepEarly =
      startedEarly && painted && sameSize(desktopServices.app.stageSize(), *screen.get());
  platform::Services& services = keepEarly ? openingServices : desktopServices;
  if (keepEarly) {
    openingSounds.attach(desktopServices.audio);
    for (const std::string& reason : earlyFailures) loadFailed(reason);
  } else {
    if (startedEarly) play = std::make_unique<Play>(desktop->memoryForLooks());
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

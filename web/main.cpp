// The game in a browser page: the desktop backend on SDL's browser port, with the browser's own
// save dialog (the share sheet or a download), host kind, canvas size and main loop.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/loop.h"
#include "engine/platform/sdl/desktop.h"
#include "engine/platform/web/arriving_sounds.h"
#include "engine/platform/web/browser.h"
#include "engine/render/renderer.h"
#include "game/next_views.h"
#include "shell/host.h"
#include "shell/main.h"

namespace {

using namespace dressup;

// Lives from start-up until the game quits; the page's loop drives it.
struct PageGame {
  platform::web::ShareOrDownloadSaveDialogs dialogs;
  platform::web::BrowserHost host;
  std::unique_ptr<platform::sdl::Desktop> desktop;
  display::Stage stage;
  display::EventLoop loop{stage};
  std::unique_ptr<render::Renderer> renderer;  // once the canvas and the device are known
  std::unique_ptr<platform::web::ArrivingSoundsAudio> audio;
  std::unique_ptr<platform::Services> services;
  std::unique_ptr<shell::Main> shell;

  ~PageGame() {
    // The game goes before the services that it holds.
    shell.reset();
    services.reset();
    audio.reset();
  }
};

std::unique_ptr<PageGame> page;

const std::filesystem::path kPageFolder = "/";  // where the page puts the package

// Milliseconds until the loop next has something due that may change what shows (ticks that
// repeat a look run when it wakes); none while it waits for input.
std::optional<int> nextDueInMs(const display::EventLoop& loop) {
  const std::optional<display::TimeMs> due = loop.nextChangeDueTime();
  if (!due) return std::nullopt;
  const display::TimeMs left = *due - loop.now();
  return static_cast<int>(std::clamp<display::TimeMs>(left, 0, 1 << 30));
}

// The game tells the player nothing of a failed load; the page does, and logs why. A package
// that the page could not fetch at all is not in place, and the page has said so already.
void startGameInPage() {
  shell::GameStart start;
  start.package = kPageFolder / shell::kPackageFile;
  std::error_code ignored;
  if (std::filesystem::exists(start.package, ignored)) {
    start.onLoadFailed = [](const std::string& reason) {
      platform::web::reportPackageFailure(reason);
    };
  }
  page->shell = shell::startGame(page->loop, *page->services, std::move(start));
}

// The look cache on a phone: what the device can spare (a phone with little memory has its tabs
// discarded first), packed and warmed between events as on the desktop. Two frames of the canvas
// keep the screen and what a press shows next once packed; a device that says how much memory it
// has caps that at a 64th of it, and one that does not is taken as a phone of 4 GiB.
render::RendererOptions pageRendererOptions() {
  constexpr size_t kFloorBytes = 16u << 20;
  constexpr size_t kUnknownDeviceBytes = size_t{4} << 30;
  const size_t device = platform::web::deviceMemoryBytes().value_or(kUnknownDeviceBytes);
  return {.cacheFrames = 2,
          .cacheFloorBytes = kFloorBytes,
          .cacheCeilingBytes = std::max(kFloorBytes, device / 64)};
}

// Between events, what a press may show next is rasterised ahead (after packing what frames
// painted), a slice at a time from the page's timers, once the stage has been still for a while:
// a slice after each frame of a drag would make every frame of it longer.
struct Warming {
  static constexpr display::TimeMs kStillMs = 150;
  uint64_t revision = 0;
  display::TimeMs stillSince = 0;
};
Warming warming;

void warmBetweenEvents() {
  page->desktop->setIdleWork([](display::TimeMs sliceMs) {
    return page->renderer->warm(game::nextViews(page->stage), static_cast<double>(sliceMs));
  });
}

// After a step: a slice of warming when the stage has been still long enough.
void warmAfterStep(std::optional<int> dueInMs) {
  if (page->stage.revision() != warming.revision) {
    warming.revision = page->stage.revision();
    warming.stillSince = page->loop.now();
    return;
  }
  if (page->loop.now() - warming.stillSince < Warming::kStillMs) return;
  page->desktop->runIdleSlice(dueInMs.value_or(-1));
}

// When the page's next step is due: with warming left, a timer (never an animation frame) by the
// time the stage has been still long enough.
std::optional<int> nextStepInMs(std::optional<int> dueInMs) {
  if (!page->desktop->idleWorkLeft()) return dueInMs;
  const display::TimeMs still = page->loop.now() - warming.stillSince;
  const int warmIn =
      static_cast<int>(std::clamp<display::TimeMs>(Warming::kStillMs - still, 1, 1 << 30));
  return dueInMs ? std::min(*dueInMs, warmIn) : warmIn;
}

// A phone discards a hidden page when memory runs short and loads it again when the player comes
// back: the page keeps the game's state while hidden, and it is put back once the game has loaded.
void keepGameAcrossDiscardedPages() {
  platform::web::keepStateForDiscardedPage(
      [] {
        return page->shell && page->shell->gameLoaded() ? page->stage.snapshot() : std::string();
      },
      [](const std::string& text) {
        if (!page->shell || !page->shell->gameLoaded()) return false;
        const display::Stage::Restored restored = page->stage.restore(text);
        if (!restored.error.empty()) {
          std::fprintf(stderr, "dressup: the kept game could not be read (%s); it starts anew\n",
                       restored.error.c_str());
          return false;
        }
        if (restored.missing > 0)
          std::fprintf(stderr, "dressup: %zu views of the kept game are not in this one\n",
                       restored.missing);
        return restored.ok();
      });
}

}  // namespace

int main() {
  // SDL's 2D-canvas drawing: a browser's commit of a WebGL canvas costs far more per frame where
  // its GL is itself software, and the window surface puts only the damaged rectangles on it.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  page = std::make_unique<PageGame>();
  platform::sdl::DesktopOptions options;
  options.windowSize = platform::web::fitCanvasToPage(shell::kNaturalScreen);
  options.saveDialogs = &page->dialogs;
  options.host = &page->host;
  options.installFolder = kPageFolder;
  std::string error;
  page->desktop = platform::sdl::Desktop::open(options, error);
  if (!page->desktop) {
    platform::web::reportStartFailure(error);
    return 1;
  }
  page->renderer = std::make_unique<render::Renderer>(pageRendererOptions());
  platform::web::resumeSoundOnGesture();
  keepGameAcrossDiscardedPages();
  warmBetweenEvents();
  // The page's package carries its sounds empty: they come as files of their own.
  const platform::Services desktopServices = page->desktop->services();
  page->audio = std::make_unique<platform::web::ArrivingSoundsAudio>(desktopServices.audio);
  page->services = std::make_unique<platform::Services>(
      platform::Services{desktopServices.app, *page->audio, desktopServices.ads,
                         desktopServices.jpeg, desktopServices.saveDialogs, desktopServices.host,
                         desktopServices.log, desktopServices.errors, desktopServices.random});
  page->stage.setDiagnostics([](std::string_view line) { page->services->log.write(line); });
  page->desktop->setPresentHook([] {
    if (page->shell && page->shell->gameLoaded()) platform::web::markFirstFrame();
  });
  // The window and the sound open while the package is still arriving; the game starts once it
  // is in place, so that its load finds it.
  platform::web::runInPage(
      [] {
        if (!page->shell) {
          if (!platform::web::packageSettled()) return true;
          startGameInPage();
        }
        page->audio->takeArrivals();
        if (!page->desktop->step(page->loop, *page->renderer)) return false;
        warmAfterStep(nextDueInMs(page->loop));
        return true;
      },
      [] { return page->shell ? nextStepInMs(nextDueInMs(page->loop)) : std::nullopt; },
      [] { page.reset(); });
  return 0;
}

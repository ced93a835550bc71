#include "app/desktop_game.h"

#include "app/renderer_options.h"
#include "game/next_views.h"

#include <cstdio>
#include <string>

#include "engine/display/loop.h"
#include "engine/platform/sdl/desktop_services.h"
#include "engine/platform/sdl/save_dialog.h"
#include "engine/render/renderer.h"
#include "shell/host.h"
#include "shell/main.h"

#ifndef DRESSUP_PLACEHOLDER_ADS
#define DRESSUP_PLACEHOLDER_ADS 0
#endif

namespace dressup::app {

int runDesktopGame(const DesktopGameHooks& hooks) {
  platform::sdl::ChildSaveDialogs dialogs;  // outlives the desktop, which polls it
  platform::sdl::DesktopOptions options;
  options.desktopSaveDialogs = &dialogs;
  options.placeholderAds = DRESSUP_PLACEHOLDER_ADS != 0;
  options.installFolder = hooks.installFolder;
  options.fallbackScreen = shell::kNaturalScreen;
  std::string error;
  auto desktop = platform::sdl::Desktop::open(options, error);
  if (!desktop) {
    std::fprintf(stderr, "dressup: %s\n", error.c_str());
    return 1;
  }
  display::Stage stage;
  display::EventLoop loop(stage);
  render::Renderer renderer(desktopRendererOptions(desktop->memoryForLooks()));
  platform::Services services = desktop->services();
  stage.setDiagnostics([&services](std::string_view line) { services.log.write(line); });
  // The player sees why there is nothing to play; the maintainer reads it on standard error.
  bool cannotPlay = false;
  const auto toStderr = platform::sdl::stderrLines("dressup: the content did not load: ");
  shell::GameStart start;
  start.onLoadFailed = [&](const std::string& reason) {
    toStderr(reason);
    cannotPlay = true;
    desktop->showNotice("Dress-up cannot start",
                        "The game's package did not load, so there is nothing to play:\n\n" +
                            reason +
                            "\n\nInstalling the game again may help. Close this message to quit.");
  };
  const std::unique_ptr<shell::Main> game = shell::startGame(loop, services, std::move(start));
  // Between events, what a press may show next is rasterised ahead, so that the press draws
  // from the cache. The list depends on the views it names and on which are shown: while only
  // other views move (a drag), the last one still holds and is not worked out again.
  desktop->setIdleWork([&](display::TimeMs sliceMs) {
    if (renderer.warmingHolds(stage)) return false;
    return renderer.warm(game::nextViews(stage), static_cast<double>(sliceMs));
  });
  if (hooks.afterPresent) desktop->setPresentHook([&] { hooks.afterPresent(stage, services); });
  const int status = desktop->run(loop, renderer, hooks.script);
  return cannotPlay ? 1 : status;
}

}  // namespace dressup::app

#pragma once

// The game on the desktop: opens the window, builds the display tree, the event loop and the
// renderer, starts the shell and runs until the game quits or the window closes.

#include <filesystem>
#include <functional>

#include "engine/display/stage.h"
#include "engine/platform/sdl/desktop.h"
#include "engine/platform/services.h"

namespace dressup::app {

// What benchmarks hook into; the program itself sets only the install folder.
struct DesktopGameHooks {
  std::filesystem::path installFolder;  // where Appli.pak lies; empty: the program's own folder
  // After each presented frame; the services let a probe end the run (app.quit()).
  std::function<void(display::Stage&, platform::Services&)> afterPresent;
  platform::sdl::Script* script = nullptr;  // virtual time
};

// The exit status of the program.
int runDesktopGame(const DesktopGameHooks& hooks = {});

}  // namespace dressup::app

#pragma once

// How every program starts the game: on a platform's services, with its package, told why the
// package did not load when it did not. The screen the game is made for and its package's name
// live here too, for the programs that size a window or look for the file.

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/display/loop.h"
#include "engine/platform/services.h"
#include "shell/game.h"

namespace dressup::shell {

class Main;

// The package's file name; a program looks for it and the shell loads it.
inline constexpr std::string_view kPackageFile = "Appli.pak";

// The screen at which the stage shows at 1:1 below the ad band: where a program cannot learn the
// screen's size, it opens this.
inline constexpr platform::ScreenSize kNaturalScreen{800, 664};

struct GameStart {
  // The package to load; empty: kPackageFile in the application's install folder.
  std::filesystem::path package;
  // Told the reason when the package, or the scene in it, does not load (once for each).
  LoadFailed onLoadFailed;
};

// Runs the shell's start-up on the loop's stage: the game lives until the result goes.
std::unique_ptr<Main> startGame(display::EventLoop& loop, platform::Services& services,
                                GameStart start = {});

}  // namespace dressup::shell

#pragma once

// The application shell: full screen, the 64-pixel banner band, the timed interstitials, the menu
// key, and the content container `Game` that loads the package and is fitted below the band.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/loop.h"
#include "engine/platform/services.h"
#include "game/context.h"
#include "shell/game.h"

namespace dressup::shell {

class AdManager;

// Registers every behaviour of the game (the wrapper `hulk` and the scene's classes) with the
// loop's stage. Main does it itself; tools that build the scene without Main call this.
game::ContextPtr registerGameBehaviours(display::EventLoop& loop, platform::Services& services,
                                        LoadFailed onSceneFailed = {});

class Main {
 public:
  // The start-up runs to its end here; the load it starts reports later.
  Main(display::EventLoop& loop, platform::Services& services, const std::filesystem::path& package,
       LoadFailed onLoadFailed);
  ~Main();
  Main(const Main&) = delete;
  Main& operator=(const Main&) = delete;

  display::ViewRef view() const { return view_; }
  display::ViewRef gameView() const;
  bool gameLoaded() const { return fitted_; }
  // Why the package or its scene did not load; none while it loads or once it has.
  const std::optional<std::string>& loadFailure() const { return loadFailure_; }

  void deviceKeypress(int keyCode);
  void timerHandler();
  void gameLoadedHandler();

 private:
  void init();
  void loadFailed(const std::string& reason);

  display::EventLoop& loop_;
  platform::Services& services_;
  LoadFailed onLoadFailed_;
  game::ContextPtr context_;
  display::ViewRef view_;
  std::unique_ptr<AdManager> adManager_;
  std::unique_ptr<Game> game_;
  display::TimerId timer_;
  bool fitted_ = false;
  std::optional<std::string> loadFailure_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace dressup::shell

#pragma once

// The application shell: full screen, the 64-pixel banner band, the timed interstitials, the menu
// key, and the content container `Game` that loads Appli.pak and is fitted below the band.

#include <memory>

#include "engine/display/loop.h"
#include "engine/platform/services.h"
#include "game/context.h"

namespace dressup::shell {

class AdManager;
class Game;

// Registers every behaviour of the game (the wrapper `hulk` and the scene's classes) with the
// loop's stage. Main does it itself; tools that build the scene without Main call this.
game::ContextPtr registerGameBehaviours(display::EventLoop& loop, platform::Services& services);

class Main {
 public:
  // Runs the start-up: screen set-up, AdManager, Game (the load starts), listener, timer, Game
  // under Main, key handler, then init (banner, timer start).
  Main(display::EventLoop& loop, platform::Services& services);
  ~Main();
  Main(const Main&) = delete;
  Main& operator=(const Main&) = delete;

  display::ViewRef view() const { return view_; }
  display::ViewRef gameView() const;
  bool gameLoaded() const { return fitted_; }

  void deviceKeypress(int keyCode);
  void timerHandler();
  void gameLoadedHandler();

 private:
  void init();

  display::EventLoop& loop_;
  platform::Services& services_;
  game::ContextPtr context_;
  display::ViewRef view_;
  std::unique_ptr<AdManager> adManger_;
  std::unique_ptr<Game> game_;
  display::TimerId timer_;
  bool fitted_ = false;
};

}  // namespace dressup::shell

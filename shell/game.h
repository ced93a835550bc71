#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/display/loop.h"
#include "game/context.h"

namespace dressup::shell {

// Why the package, or the scene it carries, did not load: the loader's reason.
using LoadFailed = std::function<void(const std::string& reason)>;

// The content container: loads the package at once and, when it has loaded, holds it and emits
// "gameLoaded" once. A file that is missing or will not load leaves it empty; the player is told
// nothing by the game, and the reason goes to `onFailed` for the program to use.
class Game {
 public:
  static constexpr double GAME_WIDTH = 800;
  static constexpr double GAME_HEIGHT = 600;

  Game(display::EventLoop& loop, display::ViewRef parent, std::filesystem::path contentFile,
       LoadFailed onFailed);
  ~Game();

  display::ViewRef view() const { return view_; }
  display::ViewRef externalLoader() const { return externalLoader_; }

 private:
  void completeHandler(display::LibraryPtr library);
  void IOErrorHandler(const std::string& reason);

  display::EventLoop& loop_;
  display::ViewRef view_;
  display::ViewRef externalLoader_;
  std::filesystem::path contentFile_;
  LoadFailed onFailed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The wrapper `hulk`: on construction it puts a loader under itself and loads the game scene from
// its byte entry `hulk_content` into it. A scene that does not load leaves it empty, and the
// reason goes to `onFailed`.
void registerWrapper(const game::ContextPtr& context, LoadFailed onFailed);

}  // namespace dressup::shell

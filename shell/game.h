#pragma once

#include <filesystem>
#include <memory>

#include "engine/display/loop.h"
#include "game/context.h"

namespace dressup::shell {

// The content container: loads Appli.pak from the install folder at once and, when it has
// loaded, holds it and emits "gameLoaded" once. A file that is missing or will not load leaves it
// empty and silent.
class Game {
 public:
  static constexpr double GAME_WIDTH = 800;
  static constexpr double GAME_HEIGHT = 600;
  static constexpr std::string_view kContentFile = "Appli.pak";

  Game(display::EventLoop& loop, display::ViewRef parent,
       const std::filesystem::path& installFolder);
  ~Game();

  display::ViewRef view() const { return view_; }
  display::ViewRef externalLoader() const { return externalLoader_; }

 private:
  void completeHandler(display::LibraryPtr library);
  void IOErrorHandler() {}

  display::EventLoop& loop_;
  display::ViewRef view_;
  display::ViewRef externalLoader_;
  std::filesystem::path url_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The wrapper `hulk`: on construction it puts a loader under itself and loads the game scene from
// its byte entry `hulk_content` into it.
void registerWrapper(const game::ContextPtr& context);

}  // namespace dressup::shell

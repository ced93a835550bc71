#pragma once

// A message box beside the game window that does not stop the game's loop: the window still
// redraws, and the menu key, closing the window or a signal still end the run. Closing the box
// ends the run too (a quit event).

#include <SDL.h>

#include <memory>
#include <string>

namespace dressup::platform::sdl {

class NoticeBox {
 public:
  // Shows the box at once; `parent` only places it (on the thread, as it starts).
  NoticeBox(SDL_Window* parent, std::string title, std::string text);
  // The box may still be open: it is left to the end of the process, and its closing no longer
  // reaches the loop.
  ~NoticeBox();
  NoticeBox(const NoticeBox&) = delete;
  NoticeBox& operator=(const NoticeBox&) = delete;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace dressup::platform::sdl

#pragma once

// A message box beside the game window that does not stop the game's loop: the window still
// redraws, and the menu key, closing the window or a signal still end the run. Closing the box
// ends the run too (a quit event).
//
// The box is a program of the desktop's own (zenity, else kdialog), started as the save dialogs
// are; only where neither starts is it SDL's box, on a thread of its own.

#include <SDL.h>

#include <memory>
#include <string>

namespace dressup::platform::sdl {

class NoticeBox {
 public:
  NoticeBox(std::string title, std::string text);
  // A box still open is closed; its closing no longer reaches the loop.
  ~NoticeBox();
  NoticeBox(const NoticeBox&) = delete;
  NoticeBox& operator=(const NoticeBox&) = delete;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace dressup::platform::sdl

#include "engine/platform/sdl/notice_box.h"

#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace dressup::platform::sdl {

struct NoticeBox::Shared {
  std::mutex mutex;
  bool loopGone = false;
};

NoticeBox::NoticeBox(SDL_Window* parent, std::string title, std::string text)
    : shared_(std::make_shared<Shared>()) {
  // SDL's box runs its own event loop until it is closed, so it gets a thread of its own; the
  // thread owns copies of all it uses.
  // SDL 2.26 on X11 shows no box with a parent window ("No message system available"), so the
  // box stands alone when that fails.
  std::thread([shared = shared_, parent, title = std::move(title), text = std::move(text)] {
    const SDL_MessageBoxButtonData quitButton{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
        "Quit"};
    SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR, parent, title.c_str(), text.c_str(), 1,
                           &quitButton,          nullptr};
    int pressed = 0;
    bool shown = SDL_ShowMessageBox(&box, &pressed) == 0;
    if (!shown) {
      box.window = nullptr;
      shown = SDL_ShowMessageBox(&box, &pressed) == 0;
    }
    if (!shown) {
      std::fprintf(stderr, "dressup: cannot show the notice: %s\n", SDL_GetError());
      return;  // the reason is on standard error; the game stays open until the player quits
    }
    const std::lock_guard lock(shared->mutex);
    if (shared->loopGone) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }).detach();
}

NoticeBox::~NoticeBox() {
  const std::lock_guard lock(shared_->mutex);
  shared_->loopGone = true;
}

}  // namespace dressup::platform::sdl

#pragma once

// SDL's input events as the event loop's: mouse and touch as one pointer in frame pixels, the
// keyboard with the device keys mapped, presses on an interstitial placeholder kept from the game.

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "engine/display/loop.h"
#include "engine/platform/sdl/desktop_services.h"
#include "engine/platform/services.h"

namespace dressup::platform::sdl {

class InputTranslator {
 public:
  // `pixelSize` tells the frame's size, onto which window coordinates are scaled.
  InputTranslator(SDL_Window* window, DesktopAds& ads, std::function<ScreenSize()> pixelSize)
      : window_(window), ads_(ads), pixelSize_(std::move(pixelSize)) {}

  // What an event means beside the input it feeds to the loop.
  struct Outcome {
    bool closed = false;         // the window was closed
    bool windowChanged = false;  // resized or uncovered: show everything again
    bool windowResized = false;  // its pixels are new as well
  };
  Outcome handle(const SDL_Event& e, display::EventLoop& loop);

  // Ends a press that is still down (focus lost, the run ends).
  void releasePointer(display::EventLoop& loop);
  void stopCapture();

 private:
  display::Point toFrame(int x, int y) const;

  SDL_Window* window_;
  DesktopAds& ads_;
  std::function<ScreenSize()> pixelSize_;
  bool pointerPressed_ = false;
  display::Point lastPointer_;
  bool swallowRelease_ = false;  // the press closed an ad placeholder
};

}  // namespace dressup::platform::sdl

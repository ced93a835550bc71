#pragma once

// Shows the renderer's frame in the window, only the damaged rectangles where the way of
// presenting allows it, with the ad placeholders over them. Two ways, chosen when the window
// opens: straight into SDL's window surface, where the GL renderer is a software one (copying a
// whole texture and presenting it costs such a renderer milliseconds a frame), else through one
// streaming texture that receives only the damage.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/sdl/desktop_services.h"
#include "engine/platform/services.h"
#include "engine/render/renderer.h"

namespace dressup::platform::sdl {

class ScreenPresenter {
 public:
  virtual ~ScreenPresenter() = default;

  // Picks the way for the window; null with the reason in `error` when neither works.
  // `choice` says which was taken and why, for the debug log.
  static std::unique_ptr<ScreenPresenter> open(SDL_Window* window, std::string& choice,
                                               std::string& error);

  // The window's size in pixels: the frame's size.
  virtual ScreenSize pixelSize() const = 0;

  // The frame to draw into, kept at the window's pixel size; null while the window has no pixels
  // or nothing to show them with. `fresh` is set when the frame is new: none of it is on screen.
  render::Image* fit(bool& fresh);

  // Shows the damaged parts of the frame (all of it when `whole`) with the placeholders on top.
  virtual void present(const std::vector<render::IntRect>& damage, bool whole,
                       const AdPlaceholders& ads) = 0;

  // The window changed size or lost its pixels: the next present shows everything.
  void windowChanged() { stale_ = true; }

 protected:
  // Makes the backing store for a frame of the given size; false when it cannot.
  virtual bool resize(int width, int height) = 0;
  std::unique_ptr<render::Image> frame_;
  bool stale_ = true;
};

}  // namespace dressup::platform::sdl

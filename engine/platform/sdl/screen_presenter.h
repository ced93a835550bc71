#pragma once

// Shows the renderer's frame in the window, only the damaged rectangles where the way of
// presenting allows it, with the ad placeholders over them. Two ways, chosen when the window
// opens: straight into SDL's window surface, where the GL renderer is a software one (copying a
// whole texture and presenting it costs such a renderer milliseconds a frame), else through one
// streaming texture that receives only the damage. Where the window surface has the frame's
// 32-bit layout the renderer draws into its pixels, and no frame of its own is kept.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/sdl/desktop_services.h"
#include "engine/platform/sdl/renderer_probe.h"
#include "engine/platform/services.h"
#include "engine/render/renderer.h"

namespace dressup::platform::sdl {

// The pixels a window shows and the call that shows them: SDL's window surface, or a test's own.
class WindowPixels {
 public:
  virtual ~WindowPixels() = default;
  // Null while there is none; may be a new surface after the window changed size.
  virtual SDL_Surface* surface() = 0;
  virtual void show(const std::vector<SDL_Rect>& rects) = 0;
};

class ScreenPresenter {
 public:
  virtual ~ScreenPresenter() = default;

  // Picks the way for the window; null with the reason in `error` when neither works.
  // `choice` says which was taken and why, for the debug log.
  static std::unique_ptr<ScreenPresenter> open(SDL_Window* window, std::string& choice,
                                               std::string& error);
  // The same with the renderer SDL picks taken from the probe's child where it answers in time
  // (a few seconds), else asked here as above.
  static std::unique_ptr<ScreenPresenter> open(SDL_Window* window, RendererProbe& probe,
                                               std::string& choice, std::string& error);
  // Always through the given pixels, as open() does where the GL renderer draws in software.
  static std::unique_ptr<ScreenPresenter> onPixels(std::unique_ptr<WindowPixels> pixels);

  // The window's size in pixels: the frame's size.
  virtual ScreenSize pixelSize() const = 0;

  enum class Outcome { NoFrame, NothingShown, Shown };
  // Draws the stage into the frame (only what changed, unless the frame is new or must be whole)
  // when `draw` is set, and shows what changed with the placeholders on top.
  Outcome update(display::Stage& stage, render::Renderer& renderer, bool draw,
                 const AdPlaceholders& ads);

  // The window was uncovered: the next update shows everything.
  void windowChanged() { exposed_ = stale_ = true; }
  // The window changed size: its pixels are acquired anew and drawn whole.
  void windowResized() {
    resized_ = true;
    windowChanged();
  }

 protected:
  // The frame to draw into, kept at the window's pixel size; null while the window has no pixels
  // or nothing to show them with. `fresh` is set when the frame is new: none of it is on screen.
  virtual render::Image* fit(bool& fresh);
  // The frame holds the window's own pixels, placeholders included.
  virtual bool drawsInPlace() const { return false; }
  // Shows the damaged parts of the frame (all of it when `whole`) with the placeholders on top.
  virtual void present(const std::vector<render::IntRect>& damage, bool whole,
                       const AdPlaceholders& ads) = 0;
  // Makes the backing store for a frame of the given size; false when it cannot.
  virtual bool resize(int width, int height) = 0;

  std::unique_ptr<render::Image> frame_;
  bool stale_ = true;
  bool resized_ = false;

 private:
  bool exposed_ = true;
  AdPlaceholders shownAds_;
  render::FrameStats stats_;  // kept for its memory: a drag frame allocates nothing
};

}  // namespace dressup::platform::sdl

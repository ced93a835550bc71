#pragma once

// Shows the renderer's frame in the window, only the damaged rectangles where the way of
// presenting allows it, with the ad placeholders over them. The ways themselves stand in
// surface_presenter.h and texture_presenter.h; which one a window gets is presenter_choice.h's.

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/platform/sdl/desktop_services.h"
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

  // The window's size in pixels: the frame's size.
  virtual ScreenSize pixelSize() const = 0;

  enum class Outcome { NoFrame, NothingShown, Shown };
  // Draws the stage into the frame (only what changed, unless the frame is new or must be whole)
  // when `draw` is set, and shows what changed with the placeholders on top.
  virtual Outcome update(display::Stage& stage, render::Renderer& renderer, bool draw,
                         const AdPlaceholders& ads);
  // True once the window can no longer be drawn in: nothing will ever show.
  virtual bool failed() const { return false; }

  // The window was uncovered: the next update shows everything.
  virtual void windowChanged() { exposed_ = stale_ = true; }
  // The window changed size: its pixels are acquired anew and drawn whole.
  virtual void windowResized() {
    resized_ = true;
    windowChanged();
  }

  // Shows, whole and with `ads` over it, a frame drawn before this presenter was made, and keeps
  // drawing into it: the renderer sees the same target and draws only what changes next. Where
  // the frame does not fit the window the next update draws a new one whole.
  void adoptFrame(std::unique_ptr<render::Image> frame, const AdPlaceholders& ads);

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
  // Takes a frame drawn elsewhere as its own, the placeholders not yet on it; false (the frame
  // dropped) where it does not fit.
  virtual bool take(std::unique_ptr<render::Image> frame);

  std::unique_ptr<render::Image> frame_;
  bool stale_ = true;
  bool resized_ = false;

 private:
  bool exposed_ = true;
  AdPlaceholders shownAds_;
  render::FrameStats stats_;  // kept for its memory: a drag frame allocates nothing
};

// A damaged rectangle cut to a frame of the given size; empty where it misses.
SDL_Rect clippedTo(const render::IntRect& r, int width, int height);

}  // namespace dressup::platform::sdl

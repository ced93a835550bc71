/*
 * Keeps a frame of the window's pixel size, has the renderer draw into it and leaves showing it to
 * the subclass. update() gets the frame from fit(), draws if asked, and calls present() when the
 * window was exposed, the placeholders changed or something was drawn. adoptFrame() brings in a
 * frame drawn earlier instead.
 */
#include "engine/platform/sdl/screen_presenter.h"

#include <utility>

namespace dressup::platform::sdl {

// A box at x -5 and 20 wide, in a frame 100 wide, comes out at x 0 and 15 wide.
SDL_Rect clippedTo(const render::IntRect& r, int width, int height) {
  const SDL_Rect box{r.x, r.y, r.width, r.height}, all{0, 0, width, height};
  SDL_Rect out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&box, &all, &out)) return {0, 0, 0, 0};
  return out;
}

ScreenPresenter::Outcome ScreenPresenter::update(display::Stage& stage, render::Renderer& renderer,
                                                 bool draw, const AdPlaceholders& ads) {
  bool fresh = false;
  render::Image* frame = fit(fresh);
  if (!frame) return Outcome::NoFrame;
  const bool adsChanged = ads != shownAds_;
  // Drawn in place, the old placeholders are part of the pixels: new ones need a whole frame.
  if (fresh || (adsChanged && drawsInPlace())) {
    renderer.invalidateAll();
    draw = true;
  }
  bool show = exposed_ || adsChanged;
  // Taken before drawing: newly drawn parts alone need only their damage shown, not the whole
  // frame.
  const bool whole = show;
  stats_.damage.clear();
  if (draw) {
    renderer.drawFrame(stage, *frame, stats_);
    show = show || stats_.drew;
  }
  if (!show) return Outcome::NothingShown;
  shownAds_ = ads;
  present(stats_.damage, whole, ads);
  exposed_ = false;
  return Outcome::Shown;
}

void ScreenPresenter::adoptFrame(std::unique_ptr<render::Image> frame, const AdPlaceholders& ads) {
  // Set before the checks, so that after a refused frame the next update still shows everything.
  stale_ = exposed_ = true;
  if (!frame || frame->width() == 0 || !take(std::move(frame))) return;
  shownAds_ = ads;
  // The placeholders are not on it yet: the whole frame counts as drawn.
  present({{0, 0, frame_->width(), frame_->height()}}, true, ads);
  exposed_ = false;
}

render::Image* ScreenPresenter::fit(bool& fresh) {
  fresh = false;
  const ScreenSize size = pixelSize();
  if (size.width <= 0 || size.height <= 0) return nullptr;
  if (frame_ && frame_->width() == size.width && frame_->height() == size.height) {
    return frame_.get();
  }
  frame_ = std::make_unique<render::Image>(size.width, size.height);
  // A frame without backing store must not stay, or the next call would find its size right and
  // return it.
  if (!resize(size.width, size.height)) {
    frame_.reset();
    return nullptr;
  }
  fresh = true;
  stale_ = true;
  return frame_.get();
}

bool ScreenPresenter::take(std::unique_ptr<render::Image> frame) {
  const ScreenSize size = pixelSize();
  if (frame->width() != size.width || frame->height() != size.height) return false;
  frame_ = std::move(frame);
  if (!resize(size.width, size.height)) {
    frame_.reset();
    return false;
  }
  return true;
}

}  // namespace dressup::platform::sdl

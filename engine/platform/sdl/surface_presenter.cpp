#include "engine/platform/sdl/surface_presenter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#ifdef MADV_POPULATE_WRITE
#include <thread>
#define DRESSUP_POPULATE_PAGES 1
#endif
#endif

#include "engine/platform/sdl/ad_placeholders.h"
#include "engine/platform/sdl/sdl_handles.h"

namespace dressup::platform::sdl {
namespace {

// The frame's own layout: 32-bit with the same channel order, the alpha byte unused or ignored
// (the frame is opaque).
bool hasFrameLayout(const SDL_Surface* s) {
  const Uint32 format = s->format->format;
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The rectangles cut so that no two overlap, in order, each later one without the earlier ones.
std::vector<SDL_Rect> withoutOverlaps(const std::vector<SDL_Rect>& rects) {
  std::vector<SDL_Rect> out;
  for (const SDL_Rect& r : rects) {
    std::vector<SDL_Rect> pieces{r};
    for (const SDL_Rect& earlier : out) {
      std::vector<SDL_Rect> left;
      for (const SDL_Rect& p : pieces) {
        SDL_Rect o;
        if (!SDL_IntersectRect(&p, &earlier, &o)) {
          left.push_back(p);
          continue;
        }
        const SDL_Rect parts[] = {{p.x, p.y, p.w, o.y - p.y},
                                  {p.x, o.y + o.h, p.w, p.y + p.h - o.y - o.h},
                                  {p.x, o.y, o.x - p.x, o.h},
                                  {o.x + o.w, o.y, p.x + p.w - o.x - o.w, o.h}};
        for (const SDL_Rect& part : parts)
          if (part.w > 0 && part.h > 0) left.push_back(part);
      }
      pieces = std::move(left);
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
  }
  return out;
}

class WindowSurfacePixels final : public WindowPixels {
 public:
  explicit WindowSurfacePixels(SDL_Window* window) : window_(window) {}
  SDL_Surface* surface() override { return SDL_GetWindowSurface(window_); }
  void show(const std::vector<SDL_Rect>& rects) override {
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }

 private:
  SDL_Window* window_;
};

// Straight into the window's pixels: drawn there in place where they have the frame's layout,
// else the damaged rectangles are copied from a frame of its own; only they are shown.
class SurfacePresenter final : public ScreenPresenter {
 public:
  explicit SurfacePresenter(std::unique_ptr<WindowPixels> pixels) : pixels_(std::move(pixels)) {}
  ~SurfacePresenter() override { finishPopulating(); }

  ScreenSize pixelSize() const override {
    SDL_Surface* s = pixels_->surface();
    if (!s) return {0, 0};
    return {s->w, s->h};
  }

 protected:
  render::Image* fit(bool& fresh) override {
    fresh = false;
    if (resized_) {
      finishPopulating();
      frame_.reset();
      resized_ = false;
    }
    SDL_Surface* screen = pixels_->surface();
    if (!screen || screen->w <= 0 || screen->h <= 0) return nullptr;
    if (!drawableInPlace(screen)) {
      if (inPlace_) frame_.reset(), inPlace_ = false;
      return ScreenPresenter::fit(fresh);
    }
    if (inPlace_ && frame_ && wraps(screen)) return frame_.get();
    finishPopulating();
    frameSurface_.reset();
    frame_ = std::make_unique<render::Image>(render::Image::over(
        static_cast<uint8_t*>(screen->pixels), screen->w, screen->h, screen->pitch));
    if (frame_->width() == 0) {
      frame_.reset();
      inPlace_ = false;
      return nullptr;
    }
    inPlace_ = true;
    wrapped_ = {screen, screen->pixels, screen->w, screen->h, screen->pitch};
    fresh = true;
    stale_ = true;
    populate(screen);
    return frame_.get();
  }

  bool drawsInPlace() const override { return inPlace_; }

  bool take(std::unique_ptr<render::Image> frame) override {
    SDL_Surface* screen = pixels_->surface();
    if (!screen || frame->width() != screen->w || frame->height() != screen->h) return false;
    if (!drawableInPlace(screen)) {
      if (inPlace_) frame_.reset(), inPlace_ = false;
      return ScreenPresenter::take(std::move(frame));
    }
    finishPopulating();
    frameSurface_.reset();
    // Moved, not drawn again: to the renderer it stays the frame it drew.
    if (!frame->moveInto(static_cast<uint8_t*>(screen->pixels), screen->pitch)) return false;
    frame_ = std::move(frame);
    inPlace_ = true;
    wrapped_ = {screen, screen->pixels, screen->w, screen->h, screen->pitch};
    stale_ = true;
    return true;
  }

  void present(const std::vector<render::IntRect>& damage, bool whole,
               const AdPlaceholders& ads) override {
    if (!frame_) return;
    finishPopulating();
    SDL_Surface* screen = pixels_->surface();
    if (!screen) return;
    if (inPlace_) {
      presentInPlace(screen, damage, whole, ads);
      return;
    }
    const int w = std::min(frame_->width(), screen->w), h = std::min(frame_->height(), screen->h);
    std::vector<SDL_Rect> rects;
    if (whole || stale_ || screen != shownOn_) {
      rects.push_back({0, 0, w, h});
    } else {
      for (const render::IntRect& d : damage) {
        SDL_Rect r = clippedTo(d, w, h);
        if (r.w > 0 && r.h > 0) rects.push_back(r);
      }
    }
    stale_ = false;
    shownOn_ = screen;
    if (rects.empty()) return;
    SurfaceCanvas canvas(screen);
    // Rows are copied as they are where the layout is the same, which SDL's converting blit
    // would not do.
    const bool sameLayout = hasFrameLayout(screen);
    for (SDL_Rect r : rects) {
      if (sameLayout && SDL_LockSurface(screen) == 0) {
        for (int y = r.y; y < r.y + r.h; ++y) {
          std::memcpy(static_cast<Uint8*>(screen->pixels) + static_cast<size_t>(y) * screen->pitch +
                          static_cast<size_t>(r.x) * 4,
                      frame_->pixels() + static_cast<size_t>(y) * frame_->stride() +
                          static_cast<size_t>(r.x) * 4,
                      static_cast<size_t>(r.w) * 4);
        }
        SDL_UnlockSurface(screen);
      } else {
        SDL_Rect to = r;
        SDL_BlitSurface(frameSurface_.get(), &r, screen, &to);
      }
      // SDL clips blits to this rectangle too, so it is cleared before the next one is copied.
      SDL_SetClipRect(screen, &r);
      drawAdPlaceholders(canvas, screen->w, screen->h, ads);
      SDL_SetClipRect(screen, nullptr);
    }
    pixels_->show(rects);
  }

 private:
  struct Wrapped {
    const SDL_Surface* surface = nullptr;
    const void* pixels = nullptr;
    int w = 0, h = 0, pitch = 0;
  };

  bool wraps(const SDL_Surface* s) const {
    return s == wrapped_.surface && s->pixels == wrapped_.pixels && s->w == wrapped_.w &&
           s->h == wrapped_.h && s->pitch == wrapped_.pitch;
  }

  void presentInPlace(SDL_Surface* screen, const std::vector<render::IntRect>& damage, bool whole,
                      const AdPlaceholders& ads) {
    if (!wraps(screen)) {
      // The pixels drawn into are no longer the window's: none of them is shown, and the next
      // frame is drawn whole into the new ones.
      resized_ = stale_ = true;
      return;
    }
    const int w = screen->w, h = screen->h;
    std::vector<SDL_Rect> drawn;
    for (const render::IntRect& d : damage) {
      SDL_Rect r = clippedTo(d, w, h);
      if (r.w > 0 && r.h > 0) drawn.push_back(r);
    }
    // The placeholders go only over what was just drawn, once each: elsewhere the pixels hold
    // them already, and the see-through dim must not darken twice.
    drawn = withoutOverlaps(drawn);
    SurfaceCanvas canvas(screen);
    for (const SDL_Rect& r : drawn) {
      SDL_SetClipRect(screen, &r);
      drawAdPlaceholders(canvas, w, h, ads);
    }
    SDL_SetClipRect(screen, nullptr);
    const bool all = whole || stale_;
    stale_ = false;
    if (all) {
      pixels_->show({{0, 0, w, h}});
    } else if (!drawn.empty()) {
      pixels_->show(drawn);
    }
  }

  bool resize(int, int) override {
    // The frame's pixels, seen by SDL as a surface to copy from (the frame is opaque).
    frameSurface_.reset(SDL_CreateRGBSurfaceWithFormatFrom(frame_->pixels(), frame_->width(),
                                                           frame_->height(), 32, frame_->stride(),
                                                           SDL_PIXELFORMAT_ARGB8888));
    if (!frameSurface_) {
      std::fprintf(stderr, "display: cannot wrap the frame: %s\n", SDL_GetError());
      return false;
    }
    SDL_SetSurfaceBlendMode(frameSurface_.get(), SDL_BLENDMODE_NONE);
    stale_ = true;
    if (SDL_Surface* screen = pixels_->surface()) populate(screen);
    return true;
  }

  // New window pixels cost a page fault per page on first use (tens of ms at 4K): a helper maps
  // them while the first frame is painted, and is done before it is shown. Mapping writes
  // nothing, so the renderer may draw there meanwhile.
  void populate(SDL_Surface* screen) {
#if defined(DRESSUP_POPULATE_PAGES)
    finishPopulating();
    if (!screen->pixels) return;
    const auto start = reinterpret_cast<uintptr_t>(screen->pixels);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = start / page * page;
    const size_t bytes = start + static_cast<size_t>(screen->pitch) * screen->h - first;
    try {
      populator_ = std::thread(
          [first, bytes] { madvise(reinterpret_cast<void*>(first), bytes, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
      // No thread: the first frame takes the faults.
    }
#else
    (void)screen;
#endif
  }

  void finishPopulating() {
#if defined(DRESSUP_POPULATE_PAGES)
    if (populator_.joinable()) populator_.join();
#endif
  }

  std::unique_ptr<WindowPixels> pixels_;
#if defined(DRESSUP_POPULATE_PAGES)
  std::thread populator_;
#endif
  SurfaceHandle frameSurface_;
  const SDL_Surface* shownOn_ = nullptr;
  bool inPlace_ = false;
  Wrapped wrapped_;
};

}  // namespace

bool drawableInPlace(const SDL_Surface* s) {
  return hasFrameLayout(s) && !SDL_MUSTLOCK(s) && s->pixels;
}

std::unique_ptr<WindowPixels> windowSurfacePixels(SDL_Window* window) {
  return std::make_unique<WindowSurfacePixels>(window);
}

std::unique_ptr<ScreenPresenter> presenterOnPixels(std::unique_ptr<WindowPixels> pixels) {
  return std::make_unique<SurfacePresenter>(std::move(pixels));
}

}  // namespace dressup::platform::sdl

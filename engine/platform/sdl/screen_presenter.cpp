#include "engine/platform/sdl/screen_presenter.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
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

SDL_Rect clipped(const render::IntRect& r, int width, int height) {
  const SDL_Rect box{r.x, r.y, r.width, r.height}, all{0, 0, width, height};
  SDL_Rect out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&box, &all, &out)) return {0, 0, 0, 0};
  return out;
}

// Through one streaming texture: only the damage is uploaded, but the back buffer is undefined
// after a present, so every frame copies the whole texture.
class TexturePresenter final : public ScreenPresenter {
 public:
  explicit TexturePresenter(RendererHandle renderer) : renderer_(std::move(renderer)) {}

  ScreenSize pixelSize() const override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    return {w, h};
  }

  void present(const std::vector<render::IntRect>& damage, bool whole,
               const AdPlaceholders& ads) override {
    if (!frame_) return;
    const int w = frame_->width(), h = frame_->height();
    auto upload = [&](const SDL_Rect& box) {
      if (box.w <= 0 || box.h <= 0) return;
      const uint8_t* first = frame_->pixels() + static_cast<size_t>(box.y) * frame_->stride() +
                             static_cast<size_t>(box.x) * 4;
      SDL_UpdateTexture(texture_.get(), &box, first, frame_->stride());
    };
    if (uploadAll_) {
      upload({0, 0, w, h});
      uploadAll_ = false;
    } else {
      for (const render::IntRect& d : damage) upload(clipped(d, w, h));
    }
    (void)whole;  // every present shows the whole texture
    stale_ = false;
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    RendererCanvas canvas(renderer_.get());
    drawAdPlaceholders(canvas, w, h, ads);
    SDL_RenderPresent(renderer_.get());
  }

 private:
  bool resize(int width, int height) override {
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!texture_) {
      std::fprintf(stderr, "display: cannot create the screen texture: %s\n", SDL_GetError());
      return false;
    }
    uploadAll_ = true;
    return true;
  }

  RendererHandle renderer_;
  TextureHandle texture_;
  bool uploadAll_ = true;
};

// The frame's own layout: 32-bit with the same channel order, the alpha byte unused or ignored
// (the frame is opaque).
bool hasFrameLayout(const SDL_Surface* s) {
  const Uint32 format = s->format->format;
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// Frames can be drawn straight into the surface's own pixels.
bool drawableInPlace(const SDL_Surface* s) {
  return hasFrameLayout(s) && !SDL_MUSTLOCK(s) && s->pixels;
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
        SDL_Rect r = clipped(d, w, h);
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
      SDL_Rect r = clipped(d, w, h);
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

bool softwareGl(std::string_view name) {
  for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"})
    if (name.find(soft) != std::string_view::npos) return true;
  return false;
}

}  // namespace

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

render::Image* ScreenPresenter::fit(bool& fresh) {
  fresh = false;
  const ScreenSize size = pixelSize();
  if (size.width <= 0 || size.height <= 0) return nullptr;
  if (frame_ && frame_->width() == size.width && frame_->height() == size.height) {
    return frame_.get();
  }
  frame_ = std::make_unique<render::Image>(size.width, size.height);
  if (!resize(size.width, size.height)) {
    frame_.reset();
    return nullptr;
  }
  fresh = true;
  stale_ = true;
  return frame_.get();
}

std::unique_ptr<ScreenPresenter> ScreenPresenter::onPixels(std::unique_ptr<WindowPixels> pixels) {
  return std::make_unique<SurfacePresenter>(std::move(pixels));
}

namespace {

// How long the game waits for the child's answer before it asks here. The child usually answers
// in a fraction of a second; on a loaded machine it may take longer.
constexpr std::chrono::milliseconds kProbePatience{4000};

std::unique_ptr<ScreenPresenter> failed(std::string& error) {
  error = std::string("cannot draw in the game window: ") + SDL_GetError();
  return nullptr;
}

// The renderer SDL picks, asked here: of a hidden one-pixel window, since on the game window
// itself a GL renderer would remake that window for GL, which a software GL then never uses. A
// page has one canvas, so there the game window is asked, and its renderer kept in `onWindow`.
std::optional<RendererFacts> askHere(SDL_Window* window, RendererHandle& onWindow) {
#if defined(__EMSCRIPTEN__)
  onWindow.reset(SDL_CreateRenderer(window, -1, 0));
  if (!onWindow) return std::nullopt;
  return rendererFacts(onWindow.get());
#else
  WindowHandle probeWindow(SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1,
                                            1, SDL_WINDOW_HIDDEN));
  RendererHandle renderer(SDL_CreateRenderer(probeWindow ? probeWindow.get() : window, -1, 0));
  if (!renderer) return std::nullopt;
  RendererFacts facts = rendererFacts(renderer.get());
  // Made on the game window where no hidden one could be made: kept for drawing.
  if (!probeWindow) onWindow = std::move(renderer);
  return facts;
#endif
}

// The way for the window once the renderer is known. `renderer` is one already made on the
// window, or null; `where` ends the choice's line, saying where the renderer was asked.
std::unique_ptr<ScreenPresenter> openFor(SDL_Window* window, const RendererFacts& facts,
                                         RendererHandle renderer, std::string_view where,
                                         std::string& choice, std::string& error) {
  const bool software = (facts.flags & SDL_RENDERER_SOFTWARE) || softwareGl(facts.gl);
  const std::string what = facts.name + (facts.gl.empty() ? "" : " on " + facts.gl);
  if (software) {
    // The window surface is then SDL's own shared-memory image, not a texture of that renderer.
    renderer.reset();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Surface* screen = SDL_GetWindowSurface(window)) {
      const bool inPlace = drawableInPlace(screen);
      choice = std::string("display: the window surface, ") +
               (inPlace ? "drawn in place" : "copied from a frame") +
               ", damaged rectangles only (renderer " + what + " draws in software)" +
               std::string(where);
      return std::make_unique<SurfacePresenter>(std::make_unique<WindowSurfacePixels>(window));
    }
    const std::string why = SDL_GetError();
    renderer.reset(SDL_CreateRenderer(window, -1, 0));
    if (!renderer) return failed(error);
    choice = "display: a streaming texture, damage uploaded (renderer " + what +
             "; no window surface: " + why + ")" + std::string(where);
    return std::make_unique<TexturePresenter>(std::move(renderer));
  }
  if (!renderer) renderer.reset(SDL_CreateRenderer(window, -1, 0));
  if (!renderer) return failed(error);
  choice =
      "display: a streaming texture, damage uploaded (renderer " + what + ")" + std::string(where);
  return std::make_unique<TexturePresenter>(std::move(renderer));
}

}  // namespace

std::unique_ptr<ScreenPresenter> ScreenPresenter::open(SDL_Window* window, std::string& choice,
                                                       std::string& error) {
  RendererHandle onWindow;
  const std::optional<RendererFacts> facts = askHere(window, onWindow);
  if (!facts) return failed(error);
  return openFor(window, *facts, std::move(onWindow), "", choice, error);
}

std::unique_ptr<ScreenPresenter> ScreenPresenter::open(SDL_Window* window, RendererProbe& probe,
                                                       std::string& choice, std::string& error) {
  if (const std::optional<RendererFacts> facts = probe.answer(kProbePatience)) {
    return openFor(window, *facts, nullptr, " (asked in a child process)", choice, error);
  }
  // No answer from the child (none started, or it failed): asked here, as it would be without.
  return open(window, choice, error);
}

}  // namespace dressup::platform::sdl

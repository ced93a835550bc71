#include "engine/platform/sdl/screen_presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "engine/platform/sdl/ad_placeholders.h"
#include "engine/platform/sdl/sdl_handles.h"

namespace dressup::platform::sdl {
namespace {

using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;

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

// Straight into the window surface: the damaged rectangles are copied and only they are sent
// to the display.
class SurfacePresenter final : public ScreenPresenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  ~SurfacePresenter() override { finishTouching(); }

  ScreenSize pixelSize() const override {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return {0, 0};
    return {s->w, s->h};
  }

  void present(const std::vector<render::IntRect>& damage, bool whole,
               const AdPlaceholders& ads) override {
    if (!frame_) return;
    finishTouching();
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return;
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
    // The frame is opaque: where the screen keeps the same 32-bit layout (the alpha byte unused
    // or ignored) rows are copied as they are, which SDL's converting blit would not do.
    const Uint32 format = screen->format->format;
    const bool sameLayout = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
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
    if (rects.size() == 1 && rects[0].w == screen->w && rects[0].h == screen->h) {
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
  }

 private:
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
    touchScreen();
    return true;
  }

  // A new window surface costs a page fault per page on its first copy (tens of ms at 4K): a
  // helper touches its pages while the first frame is painted, and is done before it is shown.
  void touchScreen() {
#ifndef __EMSCRIPTEN__
    finishTouching();
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen || !screen->pixels || SDL_MUSTLOCK(screen)) return;
    auto* first = static_cast<volatile Uint8*>(screen->pixels);
    const size_t bytes = static_cast<size_t>(screen->pitch) * screen->h;
    try {
      toucher_ = std::thread([first, bytes] {
        for (size_t at = 0; at < bytes; at += 4096) first[at] = first[at];
      });
    } catch (const std::system_error&) {
      // No thread: the first copy takes the faults.
    }
#endif
  }

  void finishTouching() {
#ifndef __EMSCRIPTEN__
    if (toucher_.joinable()) toucher_.join();
#endif
  }

  SDL_Window* window_;
#ifndef __EMSCRIPTEN__
  std::thread toucher_;
#endif
  SurfaceHandle frameSurface_;
  const SDL_Surface* shownOn_ = nullptr;
};

// The GL driver's own name for its renderer, where the SDL renderer draws with GL.
std::string glRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return {};
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

bool softwareGl(std::string_view name) {
  for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"})
    if (name.find(soft) != std::string_view::npos) return true;
  return false;
}

}  // namespace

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

std::unique_ptr<ScreenPresenter> ScreenPresenter::open(SDL_Window* window, std::string& choice,
                                                       std::string& error) {
  RendererHandle renderer(SDL_CreateRenderer(window, -1, 0));
  if (!renderer) {
    error = std::string("cannot draw in the game window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer.get(), &info);
  const std::string gl = glRendererName(renderer.get());
  const bool software = (info.flags & SDL_RENDERER_SOFTWARE) || softwareGl(gl);
  const std::string what = std::string(info.name) + (gl.empty() ? "" : " on " + gl);
  if (software) {
    // The window surface is then SDL's own shared-memory image, not a texture of that renderer.
    renderer.reset();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window)) {
      choice = "display: the window surface, damaged rectangles only (renderer " + what +
               " draws in software)";
      return std::make_unique<SurfacePresenter>(window);
    }
    const std::string why = SDL_GetError();
    renderer.reset(SDL_CreateRenderer(window, -1, 0));
    if (!renderer) {
      error = std::string("cannot draw in the game window: ") + SDL_GetError();
      return nullptr;
    }
    choice = "display: a streaming texture, damage uploaded (renderer " + what +
             "; no window surface: " + why + ")";
    return std::make_unique<TexturePresenter>(std::move(renderer));
  }
  choice = "display: a streaming texture, damage uploaded (renderer " + what + ")";
  return std::make_unique<TexturePresenter>(std::move(renderer));
}

}  // namespace dressup::platform::sdl

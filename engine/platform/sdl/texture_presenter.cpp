/*
 * Uploads a frame held in memory to one streaming texture and draws the window from that texture.
 * present() sends the changed boxes, copies the full texture to the back buffer, paints the ad
 * placeholders on top and flips. resize() replaces the texture and sets uploadAll_, so the next
 * present() fills it completely, whatever the damage list holds.
 */
#include "engine/platform/sdl/texture_presenter.h"

#include <cstdint>
#include <cstdio>

#include "engine/platform/sdl/ad_placeholders.h"

namespace dressup::platform::sdl {
namespace {

// Only the damage is uploaded, but the back buffer is undefined after a present, so every frame
// copies the whole texture.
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
      // Four bytes per pixel: a box at x=10, y=2 with a stride of 4096 starts at byte 2*4096 + 40
      // = 8232.
      const uint8_t* first = frame_->pixels() + static_cast<size_t>(box.y) * frame_->stride() +
                             static_cast<size_t>(box.x) * 4;
      SDL_UpdateTexture(texture_.get(), &box, first, frame_->stride());
    };
    if (uploadAll_) {
      upload({0, 0, w, h});
      uploadAll_ = false;
    } else {
      for (const render::IntRect& d : damage) upload(clippedTo(d, w, h));
    }
    (void)whole;  // every present shows the whole texture
    stale_ = false;
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    RendererCanvas canvas(renderer_.get());
    // The placeholders go to the back buffer, not into the texture, so see-through parts cannot
    // build up from frame to frame.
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

  // Declared before texture_, so it is destroyed after it: SDL textures must not outlive their
  // renderer.
  RendererHandle renderer_;
  TextureHandle texture_;
  bool uploadAll_ = true;
};

}  // namespace

std::unique_ptr<ScreenPresenter> texturePresenter(RendererHandle renderer) {
  return std::make_unique<TexturePresenter>(std::move(renderer));
}

}  // namespace dressup::platform::sdl

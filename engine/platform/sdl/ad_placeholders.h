#pragma once

// Neutral stand-ins for the ads of the demo build, drawn over the game: a grey strip in the
// banner band and a card over the whole screen for an interstitial.

#include <SDL.h>

#include "engine/platform/sdl/desktop_services.h"

namespace dressup::platform::sdl {

// The height of the strip; the game keeps a 64-pixel band free above its stage.
inline constexpr int kPlaceholderBannerHeight = 50;

// Where the placeholders are drawn: a renderer's target or a surface.
class PlaceholderCanvas {
 public:
  virtual ~PlaceholderCanvas() = default;
  // Covers the rectangle with the colour, blended by its alpha.
  virtual void fill(const SDL_Rect& box, SDL_Color color) = 0;
};

void drawAdPlaceholders(PlaceholderCanvas& canvas, int width, int height,
                        const AdPlaceholders& ads);

// Draws through a renderer.
class RendererCanvas final : public PlaceholderCanvas {
 public:
  explicit RendererCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}
  void fill(const SDL_Rect& box, SDL_Color color) override;

 private:
  SDL_Renderer* renderer_;
};

// Draws into a surface, within its clip rectangle.
class SurfaceCanvas final : public PlaceholderCanvas {
 public:
  explicit SurfaceCanvas(SDL_Surface* surface) : surface_(surface) {}
  void fill(const SDL_Rect& box, SDL_Color color) override;

 private:
  SDL_Surface* surface_;
};

}  // namespace dressup::platform::sdl

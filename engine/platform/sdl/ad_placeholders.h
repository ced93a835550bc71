#pragma once

// Neutral stand-ins for the ads of the demo build, drawn over the game: a grey strip in the
// banner band and a card over the whole screen for an interstitial.

#include <SDL.h>

#include "engine/platform/sdl/desktop_services.h"

namespace dressup::platform::sdl {

// The height of the strip; the game keeps a 64-pixel band free above its stage.
inline constexpr int kPlaceholderBannerHeight = 50;

void drawAdPlaceholders(SDL_Renderer* renderer, int width, int height, const AdPlaceholders& ads);

}  // namespace dressup::platform::sdl

#pragma once

// Straight into a window's pixels (SDL's window surface where the GL renderer is a software one:
// copying a whole texture and presenting it costs such a renderer milliseconds a frame). Where
// the pixels have the frame's 32-bit layout the renderer draws into them, and no frame of its
// own is kept; else the damaged rectangles are copied from a frame of its own.

#include <SDL.h>

#include <memory>

#include "engine/platform/sdl/screen_presenter.h"

namespace dressup::platform::sdl {

// Frames can be drawn straight into the surface's own pixels.
bool drawableInPlace(const SDL_Surface* s);

// SDL's surface of the window, and the call that shows its rectangles.
std::unique_ptr<WindowPixels> windowSurfacePixels(SDL_Window* window);

std::unique_ptr<ScreenPresenter> presenterOnPixels(std::unique_ptr<WindowPixels> pixels);

}  // namespace dressup::platform::sdl

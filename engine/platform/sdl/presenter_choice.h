#pragma once

// Which way of presenting a window gets: straight into SDL's window surface where the GL
// renderer SDL would pick draws in software, else through a streaming texture of that renderer.

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/sdl/renderer_probe.h"
#include "engine/platform/sdl/screen_presenter.h"

namespace dressup::platform::sdl {

// The way for the window, the renderer asked here; null with the reason in `error` when neither
// works. `choice` says which was taken and why, for the debug log.
std::unique_ptr<ScreenPresenter> openPresenter(SDL_Window* window, std::string& choice,
                                               std::string& error);

// The same with the renderer taken from the probe's child where it answers in time (a few
// seconds), else asked here. While the child has not answered, the first frame is drawn into a
// frame of the presenter's own, and shown once the way is known: the child's wait and the first
// frame overlap. `report` gets the choice's line, or the reason nothing can be drawn, after
// which failed() holds. Without a child the way is chosen at once: null with the reason in
// `error` when neither works.
std::unique_ptr<ScreenPresenter> openPresenter(SDL_Window* window, RendererProbe probe,
                                               std::function<void(std::string_view)> report,
                                               std::string& error);

}  // namespace dressup::platform::sdl

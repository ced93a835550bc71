#pragma once

// A presenter opened on a probe's answer: the way is chosen once a first frame is shown, so one
// frame of an empty stage is drawn. `choice` gets the line reported: the way, or why none.

#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/sdl/presenter_choice.h"
#include "engine/render/renderer.h"

namespace dressup::platform::sdl::testing {

inline std::unique_ptr<ScreenPresenter> openShowingOnce(SDL_Window* window, RendererProbe probe,
                                                        std::string& choice, std::string& error) {
  auto presenter = openPresenter(
      window, std::move(probe), [&](std::string_view line) { choice = line; }, error);
  if (!presenter) return nullptr;
  display::Stage stage;
  render::Renderer renderer;
  presenter->update(stage, renderer, true, {});
  if (presenter->failed()) error = choice;
  return presenter->failed() ? nullptr : std::move(presenter);
}

}  // namespace dressup::platform::sdl::testing

#pragma once

#include <memory>

#include "engine/platform/sdl/screen_presenter.h"
#include "engine/platform/sdl/sdl_handles.h"

namespace dressup::platform::sdl {

// Through one streaming texture of the renderer, which receives only the damage.
std::unique_ptr<ScreenPresenter> texturePresenter(RendererHandle renderer);

}  // namespace dressup::platform::sdl

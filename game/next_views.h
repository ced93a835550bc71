#pragma once

// What a press may show next, for the renderer to warm between events: the doll at each zoom the
// game gives it other than its present one (the intro and the face tabs zoom it, the dressing
// screen does not), the result screen's states while done can be pressed, the doll's layers in
// each tint of the open group's swatches (these may push out looks no longer on screen), then
// the views the stage holds hidden (panels, groups, the result screen). Every program that draws
// the game warms the same list.

#include <vector>

#include "engine/display/stage.h"
#include "engine/render/renderer.h"

namespace dressup::game {

std::vector<render::WarmView> nextViews(display::Stage& stage);

}  // namespace dressup::game

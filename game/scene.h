#pragma once

// The ways to reach the stage root's named children from anywhere in the scene.

#include "engine/display/stage.h"

namespace dressup::game {

// The stage root (class StageRoot) that holds `view`, or an empty ref.
display::ViewRef stageRootOf(display::ViewRef view);
// The doll: `body` in the stage root's `scenario`.
display::ViewRef dollOf(display::ViewRef stageRoot);
// Zoom is the doll's scale on both axes, x first; the position stays.
void setZoom(display::ViewRef doll, double zoom);

}  // namespace dressup::game

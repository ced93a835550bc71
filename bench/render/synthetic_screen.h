#pragma once

#include "engine/display/stage.h"

namespace dressup::render::bench {

// A stand-in for the dressing screen when no game package is at hand: a gradient backdrop, a
// doll of two dozen outlined layers and a wardrobe panel of tabs and items, fitted below the band
// like the game. Returns the view to drag.
display::ViewRef buildSyntheticScreen(display::Stage& stage, int width, int height);

}  // namespace dressup::render::bench

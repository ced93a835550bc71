#pragma once

// What to warm next is the game's (game/next_views.h); this name stays until the programs call it
// there.

#include "game/next_views.h"

namespace dressup::app {

using game::nextViews;

}  // namespace dressup::app

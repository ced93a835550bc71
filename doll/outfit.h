#pragma once

// The whole-outfit operations that the finish bar offers: shuffle and reset.

#include "engine/display/stage.h"
#include "engine/platform/services.h"

namespace dressup::doll {

// The state that a draw r (0 <= r < 1) picks among `count` states: r * count rounded half up.
// A result of 0 names no state and shows the last one, so every state comes with chance 1/count.
int pickState(int count, double r);

// Random picks for the garments and accessories (bottoms to the look under a dress when tops
// shows the dress range or anything above it), then hair, fringe, highlights, lips and teeth one
// look back. Writes no tint.
void shuffle(display::ViewRef doll, platform::Random& random);

// Every garment off, hair and mouth back to their first looks, highlights hidden, the default
// colours, zoom 1.
void reset(display::ViewRef doll);

}  // namespace dressup::doll

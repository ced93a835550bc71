#pragma once

#include <initializer_list>
#include <span>

#include "engine/display/stage.h"

namespace dressup::game {

// Red, green and blue colour offsets.
struct Tint {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Tint&, const Tint&) = default;
};

// The reference layer's whole colour transform with the tint's three offsets in it.
display::ColorTransform tinted(display::ViewRef reference, Tint tint);

// Reads the reference layer's whole colour transform, puts the tint's three offsets in it and
// writes the result to every target in order. The reference is always the first target, so its
// multipliers and alpha offset travel to all of them.
void applyTint(display::ViewRef reference, Tint tint, std::span<const display::ViewRef> targets);
inline void applyTint(display::ViewRef reference, Tint tint,
                      std::initializer_list<display::ViewRef> targets) {
  applyTint(reference, tint, std::span<const display::ViewRef>(targets.begin(), targets.size()));
}

}  // namespace dressup::game

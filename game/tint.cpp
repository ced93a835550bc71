/*
 * Recolours layers by copying one layer's colour transform with new offsets.
 */
#include "game/tint.h"

namespace dressup::game {

display::ColorTransform tinted(display::ViewRef reference, Tint tint) {
  display::ColorTransform ct = reference.colorTransform();
  // Offsets are replaced, not added: red 40 tinted with 10 becomes 10, not 50.
  ct.ro = tint.red;
  ct.go = tint.green;
  ct.bo = tint.blue;
  return ct;
}

void applyTint(display::ViewRef reference, Tint tint, std::span<const display::ViewRef> targets) {
  const display::ColorTransform ct = tinted(reference, tint);
  for (display::ViewRef target : targets) target.setColorTransform(ct);
}

}  // namespace dressup::game

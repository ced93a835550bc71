/*
 * Copies the reference's transform before the first write, so a reference that is also a target
 * still supplies its own multipliers.
 */
#include "game/tint.h"

namespace dressup::game {

void applyTint(display::ViewRef reference, Tint tint, std::span<const display::ViewRef> targets) {
  display::ColorTransform ct = reference.colorTransform();
  ct.ro = tint.red;
  ct.go = tint.green;
  ct.bo = tint.blue;
  for (display::ViewRef target : targets) target.setColorTransform(ct);
}

}  // namespace dressup::game

/*
 * Finds the stage root by climbing from a view, itself included, through its parents, and the doll
 * by descending through named children.
 */
#include "game/scene.h"

namespace dressup::game {

display::ViewRef stageRootOf(display::ViewRef view) {
  for (display::ViewRef v = view; v; v = v.parent()) {
    if (v.className() == "StageRoot") return v;
  }
  return {};
}

display::ViewRef dollOf(display::ViewRef stageRoot) {
  return stageRoot.child("scenario").child("body");
}

void setZoom(display::ViewRef doll, double zoom) {
  doll.setScaleX(zoom);
  doll.setScaleY(zoom);
}

}  // namespace dressup::game

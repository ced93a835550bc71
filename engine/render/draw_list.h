#pragma once

#include <vector>

#include "engine/display/stage.h"

namespace dressup::render {

// One look as a frame draws it: final device matrix and concatenated colour transform.
struct DrawItem {
  display::ViewId id;
  const display::Look* look = nullptr;
  display::Matrix matrix;
  display::ColorTransform color;
};

// False for a colour transform under which every pixel stays clear (alpha held at 0).
bool drawsAnything(const display::ColorTransform& color);

// The visible looks of `view`'s subtree, back to front, under `base`. With `applyOwn` false the
// view's own matrix, colour transform and visibility are left out (a snapshot of the view).
// Looks that cannot show (empty, singular matrix, alpha held at 0) are left out.
std::vector<DrawItem> collectDrawItems(display::ViewRef view, bool applyOwn,
                                       const display::Matrix& base = {},
                                       const display::ColorTransform& baseColor = {});

// The looks a view built from `symbol` would draw at `state` (1-based) under `base`, its children
// as the package places them, each new child at its first state. Code-made changes to children
// that a state change keeps are not known here.
std::vector<DrawItem> collectStateDrawItems(const display::Library& library,
                                            const display::Symbol& symbol, int state,
                                            const display::Matrix& base,
                                            const display::ColorTransform& baseColor);

}  // namespace dressup::render

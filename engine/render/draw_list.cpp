#include "engine/render/draw_list.h"

#include <algorithm>

namespace dressup::render {
namespace {

using display::ColorTransform;
using display::Matrix;
using display::ViewRef;

bool canShow(const ColorTransform& c) {
  if (!c.isFinite()) return false;
  // The largest alpha any colour can reach; below half a step every pixel stays clear.
  return c.ao + std::max(0.0, c.am) * 255 >= 0.5;
}

}  // namespace

std::vector<DrawItem> collectDrawItems(ViewRef view, bool applyOwn, const Matrix& base,
                                       const ColorTransform& baseColor) {
  std::vector<DrawItem> items;
  if (!view.alive()) return items;
  struct Pending {
    ViewRef view;
    Matrix matrix;         // the parent's device matrix
    ColorTransform color;  // the parent's concatenated colour transform
    bool own;
  };
  // Depth first, back to front: children are pushed front first so the back one pops next.
  std::vector<Pending> stack{{view, base, baseColor, applyOwn}};
  while (!stack.empty()) {
    Pending p = std::move(stack.back());
    stack.pop_back();
    Matrix matrix = p.matrix;
    ColorTransform color = p.color;
    if (p.own) {
      if (!p.view.visible()) continue;
      matrix = p.matrix * p.view.matrix();
      color = p.view.colorTransform().concat(p.color);
    }
    if (!matrix.isFinite()) continue;
    const display::Look* look = p.view.look();
    if (look && !look->empty() && canShow(color))
      items.push_back({p.view.id(), look, matrix, color});
    for (size_t i = p.view.childCount(); i-- > 0;)
      stack.push_back({p.view.childAt(i), matrix, color, true});
  }
  return items;
}

}  // namespace dressup::render

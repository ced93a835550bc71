#include "engine/render/draw_list.h"

#include <algorithm>

namespace dressup::render {
namespace {

using display::ColorTransform;
using display::Matrix;
using display::ViewRef;

}  // namespace

bool drawsAnything(const ColorTransform& c) {
  if (!c.isFinite()) return false;
  // The largest alpha any colour can reach; below half a step every pixel stays clear.
  return c.ao + std::max(0.0, c.am) * 255 >= 0.5;
}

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
    if (look && !look->empty() && drawsAnything(color))
      items.push_back({p.view.id(), look, matrix, color});
    for (size_t i = p.view.childCount(); i-- > 0;)
      stack.push_back({p.view.childAt(i), matrix, color, true});
  }
  return items;
}

std::vector<DrawItem> collectStateDrawItems(const display::Library& library,
                                            const display::Symbol& symbol, int state,
                                            const Matrix& base, const ColorTransform& baseColor) {
  std::vector<DrawItem> items;
  // A verified package has no cycles; the depth bound only keeps a bad one finite.
  constexpr int kMaxDepth = 64;
  auto add = [&](auto& self, const display::Symbol& s, int n, const Matrix& matrix,
                 const ColorTransform& color, int depth) -> void {
    if (depth > kMaxDepth || !matrix.isFinite()) return;
    auto push = [&](const display::Look& look) {
      if (!look.empty() && drawsAnything(color)) items.push_back({{}, &look, matrix, color});
    };
    if (s.kind == display::SymbolKind::Button) {
      push(s.button.rest);
      return;
    }
    if (n < 1 || n > static_cast<int>(s.states.size())) return;
    const display::StateDef& def = s.states[static_cast<size_t>(n - 1)];
    push(def.look);
    for (const display::Placement& child : def.children) {
      if (!child.visible || child.symbol >= library.symbols.size()) continue;
      self(self, library.symbols[child.symbol], 1, matrix * child.matrix, child.color.concat(color),
           depth + 1);
    }
  };
  add(add, symbol, state, base, baseColor, 0);
  return items;
}

}  // namespace dressup::render

// Pointer routing, drag, bounds.

#include <cmath>
#include <string>

#include "engine/display/stage.h"
#include "engine/display/stage_impl.h"

namespace dressup::display {

using detail::drawnLook;
using detail::pointerLook;
using detail::View;

namespace {

// Far beyond any screen in device pixels, and small enough that a position through any matrix
// the tree accepts stays finite.
constexpr double kMaxPointerMagnitude = 1e9;

bool usable(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxPointerMagnitude &&
         std::fabs(p.y) <= kMaxPointerMagnitude;
}

}  // namespace

Matrix Stage::Impl::globalMatrix(ViewId id) const {
  Matrix m;
  for (const View* a = get(id); a; a = get(a->parent)) m = a->matrix * m;
  return m;
}

std::optional<Rect> Stage::Impl::subtreeBounds(ViewId id, const Matrix& parentToSpace,
                                               bool force) const {
  const View& v = *get(id);
  if (!v.visible && !force) return std::nullopt;
  Matrix m = parentToSpace * v.matrix;
  std::optional<Rect> box;
  if (const Look* look = drawnLook(v); look && look->bounds) box = m.applyToRect(*look->bounds);
  for (ViewId c : v.children) box = unite(box, subtreeBounds(c, m, false));
  return box;
}

// The topmost view under the point whose own look takes it, children before their parent and
// front to back; hidden views and their subtrees take nothing.
ViewId Stage::Impl::rawHit(ViewId id, Point parentPoint) const {
  const View& v = *get(id);
  if (!v.visible) return {};
  auto inverse = v.matrix.inverted();
  if (!inverse) return {};  // scaled to nothing: covers no point
  Point local = inverse->apply(parentPoint);
  for (auto it = v.children.rbegin(); it != v.children.rend(); ++it) {
    if (ViewId hit = rawHit(*it, local)) return hit;
  }
  const Look* look = pointerLook(v);
  return look && look->contains(local) ? id : ViewId{};
}

ViewId Stage::Impl::resolveTarget(Point p) const {
  ViewId hit = rawHit(root, p);
  if (!hit) return {};
  // The outermost ancestor whose children are no targets takes the hit as its own.
  ViewId candidate = hit;
  for (ViewId a = get(hit)->parent; a; a = get(a)->parent) {
    if (!get(a)->childrenPointerTargets) candidate = a;
  }
  // A view that is no target passes it to its nearest ancestor that is one.
  for (ViewId a = candidate; a; a = get(a)->parent) {
    if (get(a)->pointerTarget) return a;
  }
  return {};
}

std::vector<ViewId> Stage::Impl::bubblePath(ViewId target) const {
  std::vector<ViewId> path;
  for (ViewId a = target; a; a = get(a)->parent) path.push_back(a);
  return path;
}

void Stage::Impl::dispatch(const std::vector<ViewId>& path, std::string_view type) {
  std::vector<std::shared_ptr<const Handler>> handlers;
  for (ViewId id : path) {
    const View* v = get(id);
    if (!v) continue;  // removed by an earlier handler
    handlers.clear();
    for (const auto& entry : v->handlers) {
      if (entry.type == type) handlers.push_back(entry.handler);
    }
    for (const auto& handler : handlers) {
      if (!get(id)) break;
      runUserCode([&] { handler->fn(); });
    }
  }
  if (callbackDepth == 0) collect();
}

void Stage::Impl::followPointer() {
  View* v = get(dragged);
  if (!v) {
    dragged = {};
    return;
  }
  auto inverse = globalMatrix(v->parent).inverted();
  if (!inverse) return;  // the parent is scaled to nothing; wait for a usable pointer position
  Point local = inverse->apply(pointer);
  double x = local.x + grabOffset.x, y = local.y + grabOffset.y;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    report("drag: refused a position that is not finite on " + describe(dragged));
    return;
  }
  v->codeMatrix = true;
  if (v->matrix.x0 == x && v->matrix.y0 == y) return;
  v->matrix.x0 = x;
  v->matrix.y0 = y;
  touch(dragged, ViewChange::Matrix);
}

void Stage::Impl::releaseButton() {
  if (View* b = get(pressedButton); b && b->pressed) {
    b->pressed = false;
    touch(pressedButton, ViewChange::Look);
  }
  pressedButton = {};
}

void Stage::pointerDown(Point p) {
  Impl& s = *impl_;
  if (!usable(p))
    return s.report("pointerDown: refused a position that is not finite or out of range");
  s.pointer = p;
  s.pointerKnown = true;
  s.followPointer();
  s.releaseButton();  // a press whose release never came
  s.pointerDown = true;
  ViewId target = s.resolveTarget(p);
  s.pressTarget = target;
  if (View* t = s.get(target); t && t->button) {
    t->pressed = true;
    s.pressedButton = target;
    s.touch(target, ViewChange::Look);
  }
  s.dispatch(s.bubblePath(target), events::kPress);
}

void Stage::pointerMove(Point p) {
  Impl& s = *impl_;
  if (!usable(p))
    return s.report("pointerMove: refused a position that is not finite or out of range");
  s.pointer = p;
  s.pointerKnown = true;
  s.followPointer();
}

void Stage::pointerUp(Point p) {
  Impl& s = *impl_;
  if (!usable(p))
    return s.report("pointerUp: refused a position that is not finite or out of range");
  s.pointer = p;
  s.pointerKnown = true;
  s.followPointer();
  bool wasDown = s.pointerDown;
  s.pointerDown = false;
  s.releaseButton();
  ViewId pressed = s.pressTarget;
  s.pressTarget = {};
  ViewId target = s.resolveTarget(p);
  auto path = s.bubblePath(target);
  s.dispatch(path, events::kRelease);
  // A click needs the very view that took the press, still there after the release handlers.
  if (wasDown && target && target == pressed && s.get(target)) s.dispatch(path, events::kClick);
}

Point Stage::pointer() const {
  return impl_->pointer;
}

bool Stage::pointerIsDown() const {
  return impl_->pointerDown;
}

ViewRef Stage::hitTarget(Point p) const {
  ViewId id = impl_->resolveTarget(p);
  return id ? ViewRef(const_cast<Stage*>(this), id) : ViewRef();
}

bool Stage::handCursorUnderPointer() const {
  const Impl& s = *impl_;
  if (!s.pointerKnown) return false;
  ViewId target = s.resolveTarget(s.pointer);
  for (ViewId a = target; a; a = s.get(a)->parent) {
    if (s.get(a)->handCursor) return true;
  }
  return false;
}

ViewRef Stage::dragged() const {
  const Impl& s = *impl_;
  return s.get(s.dragged) ? ViewRef(const_cast<Stage*>(this), s.dragged) : ViewRef();
}

void Stage::stopDrag() {
  impl_->dragged = {};
}

void ViewRef::startDrag() {
  View* v = command("startDrag");
  if (!v) return;
  auto& s = *stage_->impl_;
  if (!v->parent) {
    s.report("startDrag: the root does not move");
    return;
  }
  auto inverse = s.globalMatrix(v->parent).inverted();
  if (!inverse) {
    s.report("startDrag: " + s.describe(id_) + " sits in a parent scaled to nothing");
    return;
  }
  // Starting a drag ends the one in progress; that view stays where it is.
  Point local = inverse->apply(s.pointer);
  s.grabOffset = {v->matrix.x0 - local.x, v->matrix.y0 - local.y};
  s.dragged = id_;
}

}  // namespace dressup::display

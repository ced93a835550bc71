// ViewRef: queries answer neutral values on a dead handle; commands report it and change nothing.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/display/stage.h"
#include "engine/display/stage_impl.h"

namespace dressup::display {

using detail::View;

namespace {

// Returned by reference from name() and className() when there is no view or no symbol, so it has
// to outlive each call; a local string there would leave the caller with a dangling reference.
const std::string kEmpty;

}  // namespace

// Silent lookup for the queries. The slot is resolved anew on each call, so a handle kept across a
// removal gets null here instead of a stale pointer.
View* ViewRef::view() const {
  return stage_ ? stage_->impl_->get(id_) : nullptr;
}

// Lookup for calls that should not fail unnoticed: a removed view is reported under the name in
// `what`. A handle without a stage has nowhere to report to, so it gives null silently.
View* ViewRef::command(std::string_view what) const {
  if (!stage_) return nullptr;
  View* v = stage_->impl_->get(id_);
  if (!v) stage_->impl_->report(std::string(what) + ": the view was removed");
  return v;
}

bool ViewRef::alive() const {
  return view() != nullptr;
}

const std::string& ViewRef::name() const {
  const View* v = view();
  return v ? v->name : kEmpty;
}

const std::string& ViewRef::className() const {
  const View* v = view();
  return v && v->symbol ? v->symbol->className : kEmpty;
}

bool ViewRef::isButton() const {
  const View* v = view();
  return v && v->button;
}

const Library* ViewRef::library() const {
  const View* v = view();
  return v ? v->library : nullptr;
}

const Symbol* ViewRef::symbol() const {
  const View* v = view();
  return v ? v->symbol : nullptr;
}

// The root has no parent id, so it answers an empty ref just as a removed view does.
ViewRef ViewRef::parent() const {
  const View* v = view();
  return v && v->parent ? ViewRef(stage_, v->parent) : ViewRef();
}

size_t ViewRef::childCount() const {
  const View* v = view();
  return v ? v->children.size() : 0;
}

// Uses command() although it changes nothing, so asking a removed view for a child is reported,
// unlike childCount(), which quietly answers 0.
ViewRef ViewRef::childAt(size_t index) const {
  const View* v = command("childAt");
  if (!v) return {};
  if (index >= v->children.size()) {
    stage_->impl_->report("childAt(" + std::to_string(index) +
                          "): " + stage_->impl_->describe(id_) + " has " +
                          std::to_string(v->children.size()) + " children");
    return {};
  }
  return {stage_, v->children[index]};
}

// Looks at direct children only. Names need not be unique: the first match in child order, back to
// front, wins.
ViewRef ViewRef::child(std::string_view name) const {
  const View* v = command("child");
  if (!v) return {};
  auto& s = *stage_->impl_;
  for (ViewId c : v->children) {
    if (s.get(c)->name == name) return {stage_, c};
  }
  s.report("child: no '" + std::string(name) + "' in " + s.describe(id_));
  return {};
}

// Walks the path one segment at a time from this view: "panel/@Knob" takes the child named panel,
// then the first descendant of class Knob at any depth below it. An empty path gives this view
// itself. There is no backtracking: once a segment has matched, a later miss fails the whole
// search even if another match would have led further.
ViewRef ViewRef::find(std::string_view path) const {
  const View* v = command("find");
  if (!v) return {};
  auto& s = *stage_->impl_;
  ViewId current = id_;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view segment = path.substr(0, slash);
    // Without a slash the rest becomes empty and the loop ends after this segment. "a/" therefore
    // finds the same view as "a", while "/a" and "a//b" produce an empty segment, which matches
    // nothing and is reported.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    ViewId next;
    if (!segment.empty() && segment[0] == '@') {
      std::string_view cls = segment.substr(1);
      // Depth first, back to front: the first descendant of that class.
      std::vector<ViewId> pending(s.get(current)->children.rbegin(),
                                  s.get(current)->children.rend());
      while (!pending.empty() && !next) {
        ViewId c = pending.back();
        pending.pop_back();
        const View* cv = s.get(c);
        if (cv->symbol && !cls.empty() && cv->symbol->className == cls) {
          next = c;
        } else {
          // Children are pushed in reverse so that the first child is popped next and its whole
          // subtree is searched before its siblings.
          pending.insert(pending.end(), cv->children.rbegin(), cv->children.rend());
        }
      }
    } else {
      for (ViewId c : s.get(current)->children) {
        if (!segment.empty() && s.get(c)->name == segment) {
          next = c;
          break;
        }
      }
    }
    if (!next) {
      s.report("find: no '" + std::string(segment) + "' in " + s.describe(current));
      return {};
    }
    current = next;
  }
  return {stage_, current};
}

// ---------------------------------------------------------------------------------------------
// Geometry

double ViewRef::x() const {
  const View* v = view();
  return v ? v->matrix.x0 : 0;
}

double ViewRef::y() const {
  const View* v = view();
  return v ? v->matrix.y0 : 0;
}

// Length of the matrix's x column, so rotation does not affect it: xx = 0, yx = 2 gives 2. It is
// never negative, so mirroring does not show in the result.
double ViewRef::scaleX() const {
  const View* v = view();
  return v ? std::hypot(v->matrix.xx, v->matrix.yx) : 0;
}

double ViewRef::scaleY() const {
  const View* v = view();
  return v ? std::hypot(v->matrix.xy, v->matrix.yy) : 0;
}

Matrix ViewRef::matrix() const {
  const View* v = view();
  return v ? v->matrix : Matrix{};
}

// Like the other partial setters, edits a copy and hands it to setMatrix(), which does the checks,
// the code-ownership flag and the change record. On a removed view the copy is the identity and
// setMatrix() reports the call under its own name.
void ViewRef::setX(double x) {
  Matrix m = matrix();
  m.x0 = x;
  setMatrix(m);
}

void ViewRef::setY(double y) {
  Matrix m = matrix();
  m.y0 = y;
  setMatrix(m);
}

void ViewRef::setPosition(double x, double y) {
  Matrix m = matrix();
  m.x0 = x;
  m.y0 = y;
  setMatrix(m);
}

// Rescales the x column along its present direction, which keeps rotation and skew: (0, 2) with s
// = 3 is multiplied by 1.5 and becomes (0, 3).
void ViewRef::setScaleX(double s) {
  Matrix m = matrix();
  double length = std::hypot(m.xx, m.yx);
  if (length > 0) {
    m.xx *= s / length;
    m.yx *= s / length;
  } else {
    // A column of length zero has no direction left to keep, and dividing by it would give values
    // that are not finite, so the axis restarts unrotated.
    m.xx = s;
    m.yx = 0;
  }
  setMatrix(m);
}

// Same method as setScaleX(), applied to the y column (xy, yy).
void ViewRef::setScaleY(double s) {
  Matrix m = matrix();
  double length = std::hypot(m.xy, m.yy);
  if (length > 0) {
    m.xy *= s / length;
    m.yy *= s / length;
  } else {
    m.xy = 0;
    m.yy = s;
  }
  setMatrix(m);
}

void ViewRef::setMatrix(const Matrix& m) {
  View* v = command("setMatrix");
  if (!v) return;
  auto& s = *stage_->impl_;
  // Checked before anything is written: a refused matrix leaves both the old matrix and the
  // timeline's hold on it as they were.
  if (!m.isFinite()) {
    s.report("setMatrix: refused a matrix that is not finite on " + s.describe(id_));
    return;
  }
  if (id_ == s.root) {
    if (!(m == Matrix{})) s.report("setMatrix: the root stays at the origin");
    return;
  }
  // Set before the equality test on purpose of order: even a call that repeats the current matrix
  // takes the property over from the timeline, so later states no longer move the view through
  // applyPlacement().
  v->codeMatrix = true;
  if (v->matrix == m) return;
  v->matrix = m;
  s.touch(id_, ViewChange::Matrix);
}

Matrix ViewRef::globalMatrix() const {
  return view() ? stage_->impl_->globalMatrix(id_) : Matrix{};
}

bool ViewRef::visible() const {
  const View* v = view();
  return v && v->visible;
}

void ViewRef::setVisible(bool visible) {
  View* v = command("setVisible");
  if (!v) return;
  // As in setMatrix(), the property passes to code even when the value stays the same; only a real
  // change is logged.
  v->codeVisible = true;
  if (v->visible == visible) return;
  v->visible = visible;
  stage_->impl_->touch(id_, ViewChange::Tree);
}

// True only if the view and each ancestor up to the root are visible. The walk ends when the
// root's empty parent id resolves to null.
bool ViewRef::visibleOnStage() const {
  if (!view()) return false;
  auto& s = *stage_->impl_;
  for (const View* a = s.get(id_); a; a = s.get(a->parent)) {
    if (!a->visible) return false;
  }
  return true;
}

ColorTransform ViewRef::colorTransform() const {
  const View* v = view();
  return v ? v->color : ColorTransform{};
}

void ViewRef::setColorTransform(const ColorTransform& ct) {
  View* v = command("setColorTransform");
  if (!v) return;
  if (!ct.isFinite()) {
    stage_->impl_->report("setColorTransform: refused values that are not finite on " +
                          stage_->impl_->describe(id_));
    return;
  }
  v->codeColor = true;
  if (v->color == ct) return;
  v->color = ct;
  stage_->impl_->touch(id_, ViewChange::Color);
}

ColorTransform ViewRef::globalColorTransform() const {
  if (!view()) return {};
  auto& s = *stage_->impl_;
  ColorTransform ct;
  // Goes outward from the view's own transform to the root's; concat() is applied in that order,
  // so the nearest transform comes first.
  for (const View* a = s.get(id_); a; a = s.get(a->parent)) ct = ct.concat(a->color);
  return ct;
}

// ---------------------------------------------------------------------------------------------
// States

int ViewRef::state() const {
  const View* v = view();
  return v ? v->state : 0;
}

int ViewRef::stateCount() const {
  const View* v = view();
  return v ? v->stateCount() : 0;
}

bool ViewRef::playing() const {
  const View* v = view();
  return v && v->playing;
}

// Shows state n and stops playing there. moveToState() makes its checks before it touches the
// playing flag, so a refused call leaves a playing view playing.
Status ViewRef::showState(int n) {
  if (!stage_) return Status::fail("showState: no view");
  // Reports the removed view here, because moveToState() returns a failure for it without
  // reporting.
  if (!command("showState")) return Status::fail("showState: the view was removed");
  return stage_->impl_->moveToState(id_, n, true);
}

void ViewRef::hold() {
  View* v = command("hold");
  if (!v) return;
  if (v->button) {
    stage_->impl_->report("hold: " + stage_->impl_->describe(id_) + " is a button");
    return;
  }
  // Goes through setPlaying() instead of writing the flag, since tick() and loopTicks() return
  // early on the stage's count of moving views, which must agree with the flags.
  stage_->impl_->setPlaying(*v, false);
}

// Sets the flag even on a view with a single state; moves() stays false there, so tick() passes it
// over.
void ViewRef::play() {
  View* v = command("play");
  if (!v) return;
  if (v->button) {
    stage_->impl_->report("play: " + stage_->impl_->describe(id_) + " is a button");
    return;
  }
  stage_->impl_->setPlaying(*v, true);
}

// ---------------------------------------------------------------------------------------------
// Stacking

int ViewRef::index() const {
  const View* v = view();
  if (!v) return 0;
  const View* p = stage_->impl_->get(v->parent);
  if (!p) return 0;
  auto it = std::find(p->children.begin(), p->children.end(), id_);
  return static_cast<int>(it - p->children.begin());
}

// Moves the view among its siblings, index 0 being the back. For a timeline child the place lasts
// until the parent next enters a state: enterState() then rebuilds the list in placement order,
// followed by the code-made children.
Status ViewRef::setIndex(int index) {
  View* v = command("setIndex");
  if (!v) return Status::fail("setIndex: the view was removed");
  auto& s = *stage_->impl_;
  View* p = s.get(v->parent);
  if (!p) {
    s.report("setIndex: the root has no siblings");
    return Status::fail("setIndex: the root has no siblings");
  }
  auto& siblings = p->children;
  if (index < 0 || static_cast<size_t>(index) >= siblings.size()) {
    std::string message = "setIndex(" + std::to_string(index) + "): outside 0.." +
                          std::to_string(siblings.size() - 1) + " for " + s.describe(id_);
    s.report(message);
    return Status::fail(message);
  }
  auto from = std::find(siblings.begin(), siblings.end(), id_);
  auto to = siblings.begin() + index;
  if (from == to) return Status::ok();
  // Rotating only the span between both places shifts the siblings in it by one and keeps their
  // order. In a, b, c, d, moving a to 2 gives b, c, a, d; moving d to 1 gives a, d, b, c.
  if (from < to) {
    std::rotate(from, from + 1, to + 1);
  } else {
    std::rotate(to, from, from + 1);
  }
  s.touch(id_, ViewChange::Tree);
  return Status::ok();
}

// ---------------------------------------------------------------------------------------------
// Pointer flags

bool ViewRef::pointerTarget() const {
  const View* v = view();
  return v && v->pointerTarget;
}

// Writes the flag without touch(), so the stage's revision does not move; the same holds for the
// other two pointer flags.
void ViewRef::setPointerTarget(bool on) {
  if (View* v = command("setPointerTarget")) v->pointerTarget = on;
}

bool ViewRef::childrenPointerTargets() const {
  const View* v = view();
  return v && v->childrenPointerTargets;
}

void ViewRef::setChildrenPointerTargets(bool on) {
  if (View* v = command("setChildrenPointerTargets")) v->childrenPointerTargets = on;
}

bool ViewRef::handCursor() const {
  const View* v = view();
  return v && v->handCursor;
}

void ViewRef::setHandCursor(bool on) {
  if (View* v = command("setHandCursor")) v->handCursor = on;
}

// ---------------------------------------------------------------------------------------------
// Handlers

Status ViewRef::on(std::string_view type, Handler handler) {
  View* v = command("on");
  if (!v) return Status::fail("on: the view was removed");
  if (type.empty() || !handler.fn) {
    std::string message =
        "on: a handler needs an event type and a function (" + stage_->impl_->describe(id_) + ")";
    stage_->impl_->report(message);
    return Status::fail(message);
  }
  // Type and handler name together identify an entry. Adding the same pair again succeeds but
  // keeps the first function and drops the new one; call off() first to replace it.
  for (const auto& entry : v->handlers) {
    if (entry.type == type && entry.handler->name == handler.name) return Status::ok();
  }
  v->handlers.push_back({std::string(type), std::make_shared<const Handler>(std::move(handler))});
  return Status::ok();
}

void ViewRef::off(std::string_view type, std::string_view handlerName) {
  View* v = command("off");
  if (!v) return;
  std::erase_if(v->handlers, [&](const detail::HandlerEntry& e) {
    return e.type == type && e.handler->name == handlerName;
  });
}

bool ViewRef::hasHandler(std::string_view type, std::string_view handlerName) const {
  const View* v = view();
  if (!v) return false;
  return std::any_of(v->handlers.begin(), v->handlers.end(), [&](const detail::HandlerEntry& e) {
    return e.type == type && e.handler->name == handlerName;
  });
}

size_t ViewRef::handlerCount(std::string_view type) const {
  const View* v = view();
  if (!v) return 0;
  return static_cast<size_t>(
      std::count_if(v->handlers.begin(), v->handlers.end(),
                    [&](const detail::HandlerEntry& e) { return e.type == type; }));
}

// The path holds this view alone, so the event is not passed on to its ancestors.
void ViewRef::emit(std::string_view type) {
  if (!command("emit")) return;
  stage_->impl_->dispatch({id_}, type);
}

// ---------------------------------------------------------------------------------------------
// Looks, bounds, behaviour

const Look* ViewRef::look() const {
  const View* v = view();
  return v ? detail::drawnLook(*v) : nullptr;
}

const Look* ViewRef::hitLook() const {
  const View* v = view();
  return v ? detail::pointerLook(*v) : nullptr;
}

// Box of the view and its descendants in the coordinates of `space`, or of the stage when `space`
// is an empty ref. Nothing is returned for a removed view, for a space that is removed or on
// another stage, or when there is no box.
std::optional<Rect> ViewRef::bounds(ViewRef space) const {
  if (!view()) return std::nullopt;
  auto& s = *stage_->impl_;
  Matrix toSpace;  // from this view's parent to `space`
  // The root has no parent, so its matrix stays the identity.
  if (const View* v = s.get(id_); v->parent) toSpace = s.globalMatrix(v->parent);
  if (space.stage_ || space.id_) {
    if (space.stage_ != stage_ || !space.view()) {
      s.report("bounds: the space view is missing");
      return std::nullopt;
    }
    auto inverse = s.globalMatrix(space.id_).inverted();
    if (!inverse) return std::nullopt;  // a space scaled to nothing holds no box
    // Read from right to left: parent coordinates go to the stage first, then through the inverse
    // into `space`. Swapping the factors would give a wrong box as soon as scaling or rotation is
    // involved.
    toSpace = *inverse * toSpace;
  }
  // The view's own visibility counts for its ancestors' boxes, not for its own: only hidden
  // descendants are left out.
  return s.subtreeBounds(id_, toSpace, true);
}

// Compares the two bounding boxes in stage coordinates, not the drawn shapes, so views can overlap
// here without their drawings touching. A view without a box overlaps nothing.
bool ViewRef::overlaps(ViewRef other) const {
  if (!view() || other.stage_ != stage_ || !other.view()) return false;
  auto a = bounds(), b = other.bounds();
  return a && b && a->overlaps(*b);
}

// The view keeps ownership; the pointer is borrowed and should not be stored beyond the view's
// life.
Behaviour* ViewRef::behaviour() const {
  const View* v = view();
  return v ? v->behaviour.get() : nullptr;
}

}  // namespace dressup::display

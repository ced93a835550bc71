// parsePackage: FlatBuffers verification, then the package's own consistency rules and limits, then
// the conversion into a display::Library. Nothing is built until every check has passed, so a bad
// package costs no more than reading it once.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/checksum.h"
#include "engine/content/contract.h"
#include "engine/content/limits.h"
#include "engine/content/loader.h"
#include "engine/content/package_generated.h"
#include "engine/display/path.h"

namespace dressup::content {
namespace {

namespace fb = dressup::pkg;
using display::Library;
using display::SymbolIndex;

template <class E>
bool validEnum(E e) {
  return static_cast<unsigned>(e) <= static_cast<unsigned>(E::MAX);
}

bool sane(float v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxMagnitude;
}

// The points Shape::flatten makes of a checked path (verbs and points agree, it starts with a
// move, every point is finite), so that big curves count for the memory they will take.
uint64_t flattenedPoints(const flatbuffers::Vector<fb::Verb>* verbs,
                         const flatbuffers::Vector<const fb::Vec2*>* points) {
  if (!verbs) return 0;
  uint64_t total = 0;
  uint32_t next = 0;
  display::PathPen pen;
  std::array<display::Point, 3> taken;
  auto count = [&total](const display::PathSegment& s) {
    switch (s.verb) {
      case display::PathVerb::Quad:
        total += display::quadSegments(s.from, s.points[0], s.points[1]);
        return;
      case display::PathVerb::Cubic:
        total += display::cubicSegments(s.from, s.points[0], s.points[1], s.points[2]);
        return;
      default:
        total += 1;
        return;
    }
  };
  for (fb::Verb verb : *verbs) {
    const auto pathVerb = static_cast<display::PathVerb>(verb);
    const size_t n = display::pointsOf(pathVerb);
    for (size_t i = 0; i < n; ++i, ++next) {
      const fb::Vec2* p = points->Get(next);
      taken[i] = {p->x(), p->y()};
    }
    pen.take(pathVerb, std::span<const display::Point>(taken.data(), n), count);
  }
  return total;
}

// A view's own look is drawn behind all its children, so shapes that the art stacks between or
// above placements cannot stay in it: each run of them moves into an anonymous child of its own,
// placed where the run stood. Fed a state's items in order, this says where each one goes.
class ShapeRuns {
 public:
  enum class Goes : uint8_t { Child, OwnLook, NewLifted, SameLifted };

  Goes next(const fb::Item& item) {
    if (item.placement()) {
      seenPlacement_ = true;
      inRun_ = false;
      return Goes::Child;
    }
    if (!seenPlacement_) return Goes::OwnLook;
    if (inRun_) return Goes::SameLifted;
    inRun_ = true;
    return Goes::NewLifted;
  }

 private:
  bool seenPlacement_ = false, inRun_ = false;
};

std::string describeSymbol(uint32_t index, const fb::Symbol* symbol) {
  std::string s = "symbol " + std::to_string(index);
  if (symbol && symbol->class_name()->size() > 0) s += " (" + symbol->class_name()->str() + ")";
  return s;
}

// Where a check stands; spelt out only when it fails, so that checking builds no strings.
struct Where {
  uint32_t index = 0;
  const fb::Symbol* symbol = nullptr;
  const char* look = nullptr;  // a button look, else a state
  uint32_t state = 0;          // from 1; 0 for the symbol itself
  uint32_t item = 0;           // from 1; 0 for the state or look itself
  const char* part = nullptr;  // "fill", "stroke"

  Where at(uint32_t itemNumber) const {
    Where w = *this;
    w.item = itemNumber;
    return w;
  }
  Where in(const char* paint) const {
    Where w = *this;
    w.part = paint;
    return w;
  }
  std::string str() const {
    std::string s = describeSymbol(index, symbol);
    if (look) s += std::string(" ") + look;
    if (state) s += " state " + std::to_string(state);
    if (item) s += " item " + std::to_string(item);
    if (part) s += std::string(" ") + part;
    return s;
  }
};

// Everything the conversion relies on, checked in one pass over the package. Shared tables (a
// packer may reuse one state for several) are counted at every use, since the conversion copies
// them at every use.
class Checker {
 public:
  explicit Checker(const fb::Package& package) : package_(package) {}

  bool run() {
    if (!checkHeader()) return false;
    const auto* symbols = package_.symbols();
    const uint32_t count = symbols->size();
    children_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (!checkSymbol(i, symbols->Get(i))) return false;
    }
    if (!checkGraph()) return false;
    return checkPayload();
  }

  const std::string& error() const { return error_; }
  SymbolIndex root() const { return root_; }
  uint64_t liftedCount() const { return lifted_; }

 private:
  struct Frame {
    uint32_t symbol;
    size_t next = 0;
  };

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  bool fail(const Where& where, const std::string& what) { return fail(where.str() + ": " + what); }

  bool checkHeader() {
    if (!std::isfinite(package_.frame_rate()) || package_.frame_rate() <= 0 ||
        package_.frame_rate() > display::kMaxFrameRate) {
      return fail("frame rate " + std::to_string(package_.frame_rate()) + " is not in (0, " +
                  std::to_string(static_cast<int>(display::kMaxFrameRate)) + "]");
    }
    if (!sane(package_.stage_width()) || !sane(package_.stage_height()) ||
        package_.stage_width() <= 0 || package_.stage_height() <= 0) {
      return fail("stage size " + std::to_string(package_.stage_width()) + " x " +
                  std::to_string(package_.stage_height()) + " is not a positive size");
    }
    const auto* symbols = package_.symbols();
    if (!symbols || symbols->size() == 0) return fail("the package has no symbols");
    if (symbols->size() > kMaxSymbols) {
      return fail("the package has " + std::to_string(symbols->size()) +
                  " symbols, more than the limit of " + std::to_string(kMaxSymbols));
    }
    const auto* rootClass = package_.root_class();
    if (rootClass->size() == 0) return fail("the root class is empty");
    for (uint32_t i = 0; i < symbols->size(); ++i) {
      const auto* name = symbols->Get(i)->class_name();
      if (name->size() == rootClass->size() &&
          std::memcmp(name->data(), rootClass->data(), name->size()) == 0) {
        root_ = i;
        return true;
      }
    }
    return fail("the root class '" + rootClass->str() + "' names no symbol");
  }

  bool checkSymbol(uint32_t index, const fb::Symbol* symbol) {
    const Where where{index, symbol};
    if (!validEnum(symbol->kind())) {
      return fail(where, "unknown kind " + std::to_string(static_cast<int>(symbol->kind())));
    }
    const auto* states = symbol->states();
    const uint32_t stateCount = states ? states->size() : 0;
    if (symbol->kind() == fb::SymbolKind::Button) {
      if (stateCount > 0) return fail(where, "a button has looks, not states");
      if (!symbol->rest() || !symbol->press()) {
        return fail(where, "a button needs a rest and a press look");
      }
      Where rest = where, press = where, hit = where;
      rest.look = "rest look";
      press.look = "press look";
      hit.look = "hit look";
      return checkButtonLook(rest, symbol->rest()) && checkButtonLook(press, symbol->press()) &&
             (!symbol->hit() || checkButtonLook(hit, symbol->hit()));
    }
    if (symbol->rest() || symbol->press() || symbol->hit()) {
      return fail(where, "a view has states, not button looks");
    }
    if (stateCount == 0) return fail(where, "a view needs at least one state");
    if (stateCount > kMaxStatesPerSymbol) {
      return fail(where, std::to_string(stateCount) + " states, more than the limit of " +
                             std::to_string(kMaxStatesPerSymbol));
    }
    totalStates_ += stateCount;
    if (totalStates_ > kMaxTotalStates) {
      return fail("the package has more than " + std::to_string(kMaxTotalStates) + " states");
    }
    auto& children = children_[index];
    for (uint32_t s = 0; s < stateCount; ++s) {
      Where stateWhere = where;
      stateWhere.state = s + 1;
      const auto* items = states->Get(s)->items();
      if (!items) continue;
      if (!countItems(stateWhere, items->size())) return false;
      lookFlattened_ = 0;
      ShapeRuns runs;
      for (uint32_t k = 0; k < items->size(); ++k) {
        const auto* item = items->Get(k);
        const Where itemWhere = stateWhere.at(k + 1);
        if (item->shape() && item->placement()) {
          return fail(itemWhere, "holds both a shape and a placement");
        }
        if (item->shape()) {
          if (!checkShape(itemWhere, item->shape())) return false;
          if (runs.next(*item) == ShapeRuns::Goes::NewLifted) ++lifted_;
        } else if (item->placement()) {
          if (!checkPlacement(itemWhere, item->placement())) return false;
          children.push_back(item->placement()->symbol());
          runs.next(*item);
        } else {
          return fail(itemWhere, "is neither a shape nor a placement");
        }
      }
    }
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
    return true;
  }

  bool checkButtonLook(const Where& where, const fb::State* look) {
    const auto* items = look->items();
    if (!items) return true;
    if (!countItems(where, items->size())) return false;
    lookFlattened_ = 0;
    for (uint32_t k = 0; k < items->size(); ++k) {
      const auto* item = items->Get(k);
      const Where itemWhere = where.at(k + 1);
      if (item->placement()) return fail(itemWhere, "a button look holds shapes only");
      if (!item->shape()) return fail(itemWhere, "is not a shape");
      if (!checkShape(itemWhere, item->shape())) return false;
    }
    return true;
  }

  bool countItems(const Where& where, uint32_t count) {
    totalItems_ += count;
    if (totalItems_ > kMaxTotalItems) {
      return fail(where, "the package has more than " + std::to_string(kMaxTotalItems) +
                             " shapes and placements");
    }
    return true;
  }

  bool checkPlacement(const Where& where, const fb::Placement* placement) {
    const uint32_t count = package_.symbols()->size();
    if (placement->symbol() >= count) {
      return fail(where, "placement names symbol " + std::to_string(placement->symbol()) +
                             ", there are " + std::to_string(count));
    }
    if (const auto* m = placement->matrix(); m && !checkAffine(m)) {
      return fail(where, "the placement's matrix holds a number that is not finite or too large");
    }
    if (const auto* c = placement->color()) {
      for (float v : {c->rm(), c->gm(), c->bm(), c->am(), c->ro(), c->go(), c->bo(), c->ao()}) {
        if (!sane(v)) {
          return fail(where,
                      "the placement's colour transform holds a number that is not finite or "
                      "too large");
        }
      }
    }
    return true;
  }

  static bool checkAffine(const fb::Affine* m) {
    return sane(m->xx()) && sane(m->yx()) && sane(m->xy()) && sane(m->yy()) && sane(m->x0()) &&
           sane(m->y0());
  }

  bool checkShape(const Where& where, const fb::Shape* shape) {
    const auto* verbs = shape->verbs();
    const auto* points = shape->points();
    const uint32_t verbCount = verbs ? verbs->size() : 0;
    const uint32_t pointCount = points ? points->size() : 0;
    if (verbCount > kMaxPathVerbs) {
      return fail(where, "the path has " + std::to_string(verbCount) +
                             " verbs, more than the limit of " + std::to_string(kMaxPathVerbs));
    }
    totalPoints_ += pointCount + verbCount;
    if (totalPoints_ > kMaxTotalPoints) {
      return fail(where,
                  "the package has more than " + std::to_string(kMaxTotalPoints) + " path points");
    }
    uint64_t needed = 0;
    for (uint32_t v = 0; v < verbCount; ++v) {
      const fb::Verb verb = verbs->Get(v);
      if (!validEnum(verb)) {
        return fail(where, "path verb " + std::to_string(v + 1) + " is unknown (" +
                               std::to_string(static_cast<int>(verb)) + ")");
      }
      if (v == 0 && verb != fb::Verb::Move)
        return fail(where, "the path does not start with a move");
      needed += display::pointsOf(static_cast<display::PathVerb>(verb));
    }
    if (needed != pointCount) {
      return fail(where, "the path's verbs need " + std::to_string(needed) + " points, it has " +
                             std::to_string(pointCount));
    }
    for (uint32_t p = 0; p < pointCount; ++p) {
      const auto* point = points->Get(p);
      if (!sane(point->x()) || !sane(point->y())) {
        return fail(where, "path point " + std::to_string(p + 1) + " is not finite or too large");
      }
    }
    const uint64_t shapePoints = flattenedPoints(verbs, points);
    flattened_ += shapePoints;
    lookFlattened_ += shapePoints;
    if (lookFlattened_ > kMaxFlattenedPointsPerLook) {
      return fail(where, "the look's outlines flatten to more than " +
                             std::to_string(kMaxFlattenedPointsPerLook) + " points");
    }
    if (flattened_ > kMaxFlattenedPoints) {
      return fail(where, "the package's outlines flatten to more than " +
                             std::to_string(kMaxFlattenedPoints) + " points");
    }
    if (!validEnum(shape->fill_rule())) return fail(where, "unknown fill rule");
    if (const auto* fill = shape->fill(); fill && !checkPaint(where.in("fill"), fill)) return false;
    if (const auto* stroke = shape->stroke()) {
      if (!std::isfinite(stroke->width()) || stroke->width() < 0 ||
          stroke->width() > kMaxMagnitude) {
        return fail(where,
                    "stroke width " + std::to_string(stroke->width()) + " is not a finite width");
      }
      if (!sane(stroke->miter_limit())) return fail(where, "the miter limit is not finite");
      if (!validEnum(stroke->cap()) || !validEnum(stroke->join())) {
        return fail(where, "unknown line cap or join");
      }
      if (stroke->paint() && !checkPaint(where.in("stroke"), stroke->paint())) return false;
    }
    return true;
  }

  bool checkPaint(const Where& where, const fb::Paint* paint) {
    if (!validEnum(paint->kind())) return fail(where, "unknown paint kind");
    if (!validEnum(paint->spread())) return fail(where, "unknown gradient spread");
    if (const auto* stops = paint->stops()) {
      if (stops->size() > kMaxGradientStops) {
        return fail(where, "the gradient has " + std::to_string(stops->size()) +
                               " stops, more than the limit of " +
                               std::to_string(kMaxGradientStops));
      }
      totalPoints_ += stops->size();
      if (totalPoints_ > kMaxTotalPoints) {
        return fail(where, "the package has more than " + std::to_string(kMaxTotalPoints) +
                               " path points and gradient stops");
      }
      for (uint32_t i = 0; i < stops->size(); ++i) {
        if (!sane(stops->Get(i)->offset())) {
          return fail(where, "gradient stop " + std::to_string(i + 1) + " is not finite");
        }
      }
    }
    for (const fb::Vec2* p : {paint->p0(), paint->p1()}) {
      if (p && (!sane(p->x()) || !sane(p->y()))) {
        return fail(where, "a gradient point is not finite or too large");
      }
    }
    if (!sane(paint->r0()) || !sane(paint->r1()) || paint->r0() < 0 || paint->r1() < 0) {
      return fail(where, "a gradient radius is negative, not finite or too large");
    }
    if (const auto* m = paint->matrix(); m && !checkAffine(m)) {
      return fail(where, "the gradient matrix holds a number that is not finite or too large");
    }
    return true;
  }

  // No cycles; bounded nesting; a bounded number of views in any tree built from a symbol. The
  // view count takes, per symbol, its largest state (playing builds every state in turn).
  bool checkGraph() {
    const auto* symbols = package_.symbols();
    const uint32_t count = symbols->size();
    enum class Mark : uint8_t { New, Open, Done };
    std::vector<Mark> mark(count, Mark::New);
    std::vector<uint32_t> depth(count, 1);
    std::vector<Frame> stack;
    for (uint32_t start = 0; start < count; ++start) {
      if (mark[start] != Mark::New) continue;
      stack.push_back({start});
      mark[start] = Mark::Open;
      while (!stack.empty()) {
        Frame& top = stack.back();
        const auto& kids = children_[top.symbol];
        if (top.next < kids.size()) {
          const uint32_t child = kids[top.next++];
          if (mark[child] == Mark::Open) return failCycle(stack, child);
          if (mark[child] == Mark::New) {
            mark[child] = Mark::Open;
            stack.push_back({child});
          }
          continue;
        }
        const uint32_t done = top.symbol;
        stack.pop_back();
        mark[done] = Mark::Done;
        for (uint32_t child : kids) depth[done] = std::max(depth[done], depth[child] + 1);
        if (depth[done] > kMaxDepth) {
          return fail(describeSymbol(done, symbols->Get(done)) + ": placements nest more than " +
                      std::to_string(kMaxDepth) + " deep");
        }
        if (!countViews(done)) return false;
      }
    }
    return true;
  }

  bool failCycle(const std::vector<Frame>& stack, uint32_t again) {
    const auto* symbols = package_.symbols();
    std::string path;
    bool inCycle = false;
    for (const auto& frame : stack) {
      if (frame.symbol == again) inCycle = true;
      if (inCycle) path += describeSymbol(frame.symbol, symbols->Get(frame.symbol)) + " -> ";
    }
    path += describeSymbol(again, symbols->Get(again));
    return fail("placements form a cycle: " + path);
  }

  // Called in post-order, so every child's count is known.
  bool countViews(uint32_t index) {
    if (views_.empty()) views_.assign(package_.symbols()->size(), 1);
    const auto* symbol = package_.symbols()->Get(index);
    const auto* states = symbol->states();
    if (!states) return true;
    uint64_t largest = 0;
    for (uint32_t s = 0; s < states->size(); ++s) {
      const auto* items = states->Get(s)->items();
      if (!items) continue;
      uint64_t sum = 0;
      ShapeRuns runs;
      for (uint32_t k = 0; k < items->size() && sum <= kMaxTreeViews; ++k) {
        const auto* item = items->Get(k);
        switch (runs.next(*item)) {
          case ShapeRuns::Goes::Child:
            sum += views_[item->placement()->symbol()];
            break;
          case ShapeRuns::Goes::NewLifted:
            ++sum;
            break;
          case ShapeRuns::Goes::OwnLook:
          case ShapeRuns::Goes::SameLifted:
            break;
        }
      }
      largest = std::max(largest, sum);
    }
    views_[index] = 1 + largest;
    if (views_[index] > kMaxTreeViews) {
      return fail(describeSymbol(index, symbol) + ": its tree would hold more than " +
                  std::to_string(kMaxTreeViews) + " views");
    }
    return true;
  }

  // Names are unique, and shared vectors cannot make the copies outgrow a package's size limit.
  bool checkPayload() {
    uint64_t total = 0;
    auto check = [&](const char* what, const auto* list, auto sizeOf) {
      if (!list) return true;
      std::vector<std::string_view> names;
      for (const auto* entry : *list) {
        total += sizeOf(entry);
        if (total > kMaxPackageBytes) {
          return fail("sounds and byte entries hold more than " + std::to_string(kMaxPackageBytes) +
                      " bytes");
        }
        names.push_back(entry->name()->string_view());
      }
      std::sort(names.begin(), names.end());
      if (auto dup = std::adjacent_find(names.begin(), names.end()); dup != names.end()) {
        return fail(std::string(what) + " '" + std::string(*dup) + "' appears twice");
      }
      return true;
    };
    return check("sound", package_.sounds(),
                 [](const fb::Sound* s) { return s->encoded() ? s->encoded()->size() : 0u; }) &&
           check("byte entry", package_.bytes(),
                 [](const fb::ByteEntry* e) { return e->data() ? e->data()->size() : 0u; });
  }

  const fb::Package& package_;
  std::string error_;
  SymbolIndex root_ = 0;
  std::vector<std::vector<uint32_t>> children_;  // distinct symbols each symbol places
  std::vector<uint64_t> views_;
  uint64_t totalStates_ = 0, totalItems_ = 0, totalPoints_ = 0, flattened_ = 0, lifted_ = 0;
  uint64_t lookFlattened_ = 0;  // in the state or button look being checked
};

display::Rgba toRgba(uint32_t rgba) {
  return {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
          static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
}

display::Matrix toMatrix(const fb::Affine* m) {
  if (!m) return {};
  return {m->xx(), m->yx(), m->xy(), m->yy(), m->x0(), m->y0()};
}

display::Point toPoint(const fb::Vec2* p) {
  if (!p) return {};
  return {p->x(), p->y()};
}

display::Paint toPaint(const fb::Paint* paint) {
  display::Paint out;
  if (!paint) return out;
  out.kind = static_cast<display::PaintKind>(paint->kind());
  out.color = toRgba(paint->rgba());
  if (const auto* stops = paint->stops()) {
    out.stops.reserve(stops->size());
    for (const auto* stop : *stops) out.stops.push_back({stop->offset(), toRgba(stop->rgba())});
  }
  out.p0 = toPoint(paint->p0());
  out.p1 = toPoint(paint->p1());
  out.r0 = paint->r0();
  out.r1 = paint->r1();
  out.gradientMatrix = toMatrix(paint->matrix());
  out.spread = static_cast<display::Spread>(paint->spread());
  return out;
}

display::Shape toShape(const fb::Shape* shape) {
  display::Shape out;
  if (const auto* verbs = shape->verbs()) {
    out.path.verbs.reserve(verbs->size());
    for (fb::Verb verb : *verbs) out.path.verbs.push_back(static_cast<display::PathVerb>(verb));
  }
  if (const auto* points = shape->points()) {
    out.path.points.reserve(points->size());
    for (const auto* p : *points) out.path.points.push_back({p->x(), p->y()});
  }
  out.fillRule = static_cast<display::FillRule>(shape->fill_rule());
  out.fill = toPaint(shape->fill());
  // A stroke without paint draws nothing and, as in SVG, takes no pointer either.
  if (const auto* stroke = shape->stroke();
      stroke && stroke->paint() && stroke->paint()->kind() != fb::PaintKind::None) {
    display::Stroke s;
    s.paint = toPaint(stroke->paint());
    s.width = stroke->width();
    s.cap = static_cast<display::LineCap>(stroke->cap());
    s.join = static_cast<display::LineJoin>(stroke->join());
    s.miterLimit = stroke->miter_limit();
    out.stroke = std::move(s);
  }
  out.flatten();
  return out;
}

display::Look toLook(const fb::State* state) {
  display::Look look;
  if (state && state->items()) {
    look.shapes.reserve(state->items()->size());
    for (const auto* item : *state->items()) look.shapes.push_back(toShape(item->shape()));
  }
  look.computeBounds();
  return look;
}

display::Placement toPlacement(const fb::Placement* placement) {
  display::Placement out;
  if (placement->name()) out.name = placement->name()->str();
  out.symbol = placement->symbol();
  out.matrix = toMatrix(placement->matrix());
  if (const auto* c = placement->color()) {
    out.color = {c->rm(), c->gm(), c->bm(), c->am(), c->ro(), c->go(), c->bo(), c->ao()};
  }
  out.visible = placement->visible();
  return out;
}

// Lifted symbols are appended to the library; indices, not references, survive that.
display::StateDef convertState(const fb::State* state, Library& library) {
  display::StateDef out;
  std::vector<SymbolIndex> lifted;
  ShapeRuns runs;
  if (const auto* items = state->items()) {
    for (const auto* item : *items) {
      switch (runs.next(*item)) {
        case ShapeRuns::Goes::Child:
          out.children.push_back(toPlacement(item->placement()));
          continue;
        case ShapeRuns::Goes::OwnLook:
          out.look.shapes.push_back(toShape(item->shape()));
          continue;
        case ShapeRuns::Goes::NewLifted: {
          lifted.push_back(static_cast<SymbolIndex>(library.symbols.size()));
          library.symbols.emplace_back().states.emplace_back();
          display::Placement placement;
          placement.symbol = lifted.back();
          out.children.push_back(std::move(placement));
          break;
        }
        case ShapeRuns::Goes::SameLifted:
          break;
      }
      library.symbols[lifted.back()].states[0].look.shapes.push_back(toShape(item->shape()));
    }
  }
  out.look.computeBounds();
  for (SymbolIndex index : lifted) library.symbols[index].states[0].look.computeBounds();
  return out;
}

std::shared_ptr<Library> convert(const fb::Package& package, const Checker& checker) {
  auto library = std::make_shared<Library>();
  library->frameRate = package.frame_rate();
  library->stageWidth = package.stage_width();
  library->stageHeight = package.stage_height();
  library->root = checker.root();
  const auto* symbols = package.symbols();
  library->symbols.reserve(symbols->size() + checker.liftedCount());
  library->symbols.resize(symbols->size());
  for (uint32_t i = 0; i < symbols->size(); ++i) {
    const auto* in = symbols->Get(i);
    library->symbols[i].className = in->class_name()->str();
    if (in->kind() == fb::SymbolKind::Button) {
      auto& button = library->symbols[i];
      button.kind = display::SymbolKind::Button;
      button.button.rest = toLook(in->rest());
      button.button.press = toLook(in->press());
      if (in->hit()) button.button.hit = toLook(in->hit());
      continue;
    }
    std::vector<display::StateDef> states;
    states.reserve(in->states()->size());
    for (const auto* state : *in->states()) states.push_back(convertState(state, *library));
    library->symbols[i].states = std::move(states);
  }
  if (const auto* sounds = package.sounds()) {
    for (const auto* sound : *sounds) {
      auto& data = library->sounds[sound->name()->str()];
      if (sound->encoded()) data.assign(sound->encoded()->begin(), sound->encoded()->end());
    }
  }
  if (const auto* entries = package.bytes()) {
    for (const auto* entry : *entries) {
      auto& data = library->bytes[entry->name()->str()];
      if (entry->data()) data.assign(entry->data()->begin(), entry->data()->end());
    }
  }
  return library;
}

LoadResult failure(std::string error) {
  return {nullptr, std::move(error)};
}

// The verified package, or why there is none. Keeps the aligned copy when one was needed.
struct Verified {
  std::vector<uint64_t> aligned;
  const fb::Package* package = nullptr;
  std::optional<Checker> checker;
  std::string error;
};

void verify(std::span<const uint8_t> bytes, Verified& out) {
  if (bytes.empty()) {
    out.error = "the package is empty";
    return;
  }
  if (bytes.size() > kMaxPackageBytes) {
    out.error = "the package is " + std::to_string(bytes.size()) +
                " bytes, more than the limit of " + std::to_string(kMaxPackageBytes);
    return;
  }
  const Unsealed unsealed = unsealPackage(bytes);
  if (!unsealed.error.empty()) {
    out.error = unsealed.error;
    return;
  }
  bytes = unsealed.body;
  if (bytes.size() < 8 || !fb::PackageBufferHasIdentifier(bytes.data())) {
    out.error = "not a package: the file identifier is not " + std::string(fb::PackageIdentifier());
    return;
  }
  // FlatBuffers reads scalars in place, so the buffer must be aligned like the builder's.
  const uint8_t* data = bytes.data();
  if (reinterpret_cast<uintptr_t>(data) % alignof(uint64_t) != 0) {
    out.aligned.resize((bytes.size() + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    std::memcpy(out.aligned.data(), bytes.data(), bytes.size());
    data = reinterpret_cast<const uint8_t*>(out.aligned.data());
  }
  flatbuffers::Verifier::Options verifierOptions;
  verifierOptions.max_tables = kMaxTables;
  flatbuffers::Verifier verifier(data, bytes.size(), verifierOptions);
  if (!fb::VerifyPackageBuffer(verifier)) {
    out.error = "the package is truncated or corrupt (its FlatBuffers structure does not verify)";
    return;
  }
  out.package = fb::GetPackage(data);
  if (!out.checker.emplace(*out.package).run()) out.error = out.checker->error();
}

}  // namespace

std::string verifyPackage(std::span<const uint8_t> bytes) {
  Verified verified;
  verify(bytes, verified);
  return verified.error;
}

LoadResult parsePackage(std::span<const uint8_t> bytes, const LoadOptions& options) {
  Verified verified;
  verify(bytes, verified);
  if (!verified.error.empty()) return failure(std::move(verified.error));
  std::shared_ptr<Library> library = convert(*verified.package, *verified.checker);
  if (options.contract) {
    std::vector<std::string> breaches = checkContract(*library, *options.contract);
    if (!breaches.empty()) {
      std::string error = "the package breaks the art contract:";
      for (const auto& breach : breaches) error += "\n" + breach;
      return failure(std::move(error));
    }
  }
  return {std::move(library), {}};
}

}  // namespace dressup::content

// The package's own consistency rules and limits, checked in one pass over a verified buffer.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/limits.h"
#include "engine/content/package_parts.h"
#include "engine/display/path.h"

namespace dressup::content {
namespace {

using display::SymbolIndex;

// Fits enums whose values run from 0 to MAX without a gap. The cast to unsigned turns a negative
// value into a very large one, so a single comparison refuses both ends.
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
  // A path without verbs has no points either, so the null check on the verbs covers both vectors.
  if (!verbs) return 0;
  uint64_t total = 0;
  // Runs on across the verbs, as all of them draw from one flat list of points. Get(next) stays in
  // range only because checkShape has matched the number of points with what the verbs need.
  uint32_t next = 0;
  display::PathPen pen;
  std::array<display::Point, 3> taken;
  // Curves count for as many segments as they will be split into; whatever else the pen hands over
  // counts as one point.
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

std::string describeSymbol(uint32_t index, const fb::Symbol* symbol) {
  std::string s = "symbol " + std::to_string(index);
  if (symbol && symbol->class_name()->size() > 0) s += " (" + symbol->class_name()->str() + ")";
  return s;
}

// Where a check stands; spelt out only when it fails, so that checking builds no strings.
struct Where {
  // Counts from 0, unlike state and item, whose 0 means that the part is left out of the text.
  uint32_t index = 0;
  const fb::Symbol* symbol = nullptr;
  const char* look = nullptr;  // a button look, else a state
  uint32_t state = 0;          // from 1; 0 for the symbol itself
  uint32_t item = 0;           // from 1; 0 for the state or look itself
  const char* part = nullptr;  // "fill", "stroke"

  // Returns a copy, so the caller can go on using its own position for the next item.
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
  // State 2, item 3 and part "fill" of symbol 7 with class eyes read "symbol 7 (eyes) state 2 item
  // 3 fill".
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

  // The order matters. The header check proves that there are symbols to walk, and the symbol
  // checks fill children_ and prove every placed index to be in range, which checkGraph relies on
  // when it indexes by child.
  bool run() {
    if (!checkHeader()) return false;
    const auto* symbols = package_.symbols();
    const uint32_t count = symbols->size();
    children_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (!checkSymbol(i, symbols->Get(i))) return false;
    }
    return checkGraph();
  }

  const std::string& error() const { return error_; }
  SymbolIndex root() const { return root_; }
  uint64_t liftedCount() const { return lifted_; }

 private:
  // One level of the depth-first walk in checkGraph: a symbol and the position of its next child.
  // Keeping these on a vector instead of recursing means that a long chain of placements cannot
  // exhaust the call stack before the depth limit is tested.
  struct Frame {
    uint32_t symbol;
    size_t next = 0;
  };

  // Always returns false, so that a check can record its message and leave in one statement. The
  // first failure ends the whole run.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  bool fail(const Where& where, const std::string& what) { return fail(where.str() + ": " + what); }

  bool checkHeader() {
    // The finiteness test is needed beside the range, because NaN is false in both comparisons and
    // would pass them.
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
    // If several symbols have the root class, the one with the lowest index becomes the root.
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
    if (symbol->kind() == fb::SymbolKind::Button) return checkButton(where, symbol, stateCount);
    if (symbol->rest() || symbol->press() || symbol->hit()) {
      return fail(where, "a view has states, not button looks");
    }
    if (stateCount == 0) return fail(where, "a view needs at least one state");
    if (stateCount > kMaxStatesPerSymbol) {
      return fail(where, std::to_string(stateCount) + " states, more than the limit of " +
                             std::to_string(kMaxStatesPerSymbol));
    }
    // Comes after the limit per symbol and adds up over the package: 100 views of 10,000 states
    // each fill it exactly, and one more state is refused.
    totalStates_ += stateCount;
    if (totalStates_ > kMaxTotalStates) {
      return fail("the package has more than " + std::to_string(kMaxTotalStates) + " states");
    }
    auto& children = children_[index];
    for (uint32_t s = 0; s < stateCount; ++s) {
      Where stateWhere = where;
      stateWhere.state = s + 1;
      if (!checkState(stateWhere, states->Get(s), children)) return false;
    }
    // Placing symbols 5, 2 and 5 leaves 2 and 5, so the graph walk follows each link once. How
    // often a symbol is placed still matters for the size of a tree, which is why countViews goes
    // back to the items.
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
    return true;
  }

  bool checkButton(const Where& where, const fb::Symbol* symbol, uint32_t stateCount) {
    if (stateCount > 0) return fail(where, "a button has looks, not states");
    if (!symbol->rest() || !symbol->press()) {
      return fail(where, "a button needs a rest and a press look");
    }
    Where rest = where, press = where, hit = where;
    rest.look = "rest look";
    press.look = "press look";
    hit.look = "hit look";
    // The hit look may be absent, but when present it has to pass the same test as the other two.
    return checkButtonLook(rest, symbol->rest()) && checkButtonLook(press, symbol->press()) &&
           (!symbol->hit() || checkButtonLook(hit, symbol->hit()));
  }

  // A view's state: its items, and the symbols it places added to `children`.
  bool checkState(const Where& where, const fb::State* state, std::vector<uint32_t>& children) {
    const auto* items = state->items();
    // A state without an item list is an empty state, which is allowed.
    if (!items) return true;
    // The whole list is counted before any of it is walked, so a list that breaks the limit costs
    // no time per item.
    if (!countItems(where, items->size())) return false;
    // Starts again for each state, while flattened_ goes on adding up over the package.
    lookFlattened_ = 0;
    ShapeRuns runs;
    for (uint32_t k = 0; k < items->size(); ++k) {
      const auto* item = items->Get(k);
      const Where itemWhere = where.at(k + 1);
      if (item->shape() && item->placement()) {
        return fail(itemWhere, "holds both a shape and a placement");
      }
      if (item->shape()) {
        if (!checkShape(itemWhere, item->shape())) return false;
        // Only the first shape of a lifted run adds to the count; the shapes that follow in it
        // come back as SameLifted. The total is handed to the conversion through PackageFacts.
        if (runs.next(*item) == ShapeRuns::Goes::NewLifted) ++lifted_;
      } else if (item->placement()) {
        if (!checkPlacement(itemWhere, item->placement())) return false;
        children.push_back(item->placement()->symbol());
        // The result is ignored, but the call is needed: runs has to see every item in order to
        // sort the shapes that come after this placement.
        runs.next(*item);
      } else {
        return fail(itemWhere, "is neither a shape nor a placement");
      }
    }
    return true;
  }

  // Nothing is added to children_ here, since a placement is refused; a button is therefore always
  // a leaf in checkGraph.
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
    // The graph walk uses this number as an index without testing it again.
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

  // The tests build on one another: known verbs and a leading move first, then the number of
  // points, then their values, and only then the flattening, which relies on all of them. A path
  // with no verbs and no points passes.
  bool checkShape(const Where& where, const fb::Shape* shape) {
    const auto* verbs = shape->verbs();
    const auto* points = shape->points();
    const uint32_t verbCount = verbs ? verbs->size() : 0;
    const uint32_t pointCount = points ? points->size() : 0;
    if (verbCount > kMaxPathVerbs) {
      return fail(where, "the path has " + std::to_string(verbCount) +
                             " verbs, more than the limit of " + std::to_string(kMaxPathVerbs));
    }
    // Verbs and points are both charged: a move and a cubic are 2 verbs with 1 + 3 = 4 points, so
    // they add 6.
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
      // Safe to ask only after validEnum, as the cast needs a known verb. The sum is compared with
      // the stored number of points below, and both too few and too many are refused.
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
    // Must stay below the loops above: it reads points by the verbs' needs and works out curve
    // segments from their coordinates, so a wrong count or a NaN has to be caught first.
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
    const auto* stroke = shape->stroke();
    return !stroke || checkStroke(where, stroke);
  }

  bool checkStroke(const Where& where, const fb::StrokeStyle* stroke) {
    // Zero passes as a width; a negative one, NaN and infinity do not.
    if (!std::isfinite(stroke->width()) || stroke->width() < 0 || stroke->width() > kMaxMagnitude) {
      return fail(where,
                  "stroke width " + std::to_string(stroke->width()) + " is not a finite width");
    }
    if (!sane(stroke->miter_limit())) return fail(where, "the miter limit is not finite");
    if (!validEnum(stroke->cap()) || !validEnum(stroke->join())) {
      return fail(where, "unknown line cap or join");
    }
    // A stroke style without a paint is accepted, with its width, miter limit, cap and join
    // already checked.
    return !stroke->paint() || checkPaint(where.in("stroke"), stroke->paint());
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
      // Gradient stops draw on the same budget as path verbs and points, so a package heavy in one
      // has less room for the other.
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
    // New is not reached yet, Open is on the current path from the start symbol, and Done has its
    // depth and view count settled.
    std::vector<Mark> mark(count, Mark::New);
    // A symbol that places nothing has depth 1 and each level above adds one, so a chain of 32
    // symbols passes and one of 33 fails.
    std::vector<uint32_t> depth(count, 1);
    std::vector<Frame> stack;
    // Every symbol serves as a start, not just the root, so cycles and oversized trees are also
    // found among symbols that the root never reaches.
    for (uint32_t start = 0; start < count; ++start) {
      if (mark[start] != Mark::New) continue;
      stack.push_back({start});
      mark[start] = Mark::Open;
      while (!stack.empty()) {
        Frame& top = stack.back();
        // Refers into children_ and not into the stack, so it is still valid after the pop below.
        // The frame reference is not: a push may move the frames, which is why the loop continues
        // right after one.
        const auto& kids = children_[top.symbol];
        if (top.next < kids.size()) {
          const uint32_t child = kids[top.next++];
          // An Open child is an ancestor on the current path, so this link closes a cycle. A Done
          // child is merely shared between parents and needs no second walk.
          if (mark[child] == Mark::Open) return failCycle(stack, child);
          if (mark[child] == Mark::New) {
            mark[child] = Mark::Open;
            stack.push_back({child});
          }
          continue;
        }
        // Copied out because the pop destroys the frame.
        const uint32_t done = top.symbol;
        stack.pop_back();
        mark[done] = Mark::Done;
        // The children are all Done by now, so their depths are final.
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
    // Frames above the repeated symbol only lead to the cycle and are left out: with 4, 7 and 9 on
    // the stack and 7 met again, the message runs 7 -> 9 -> 7.
    for (const auto& frame : stack) {
      if (frame.symbol == again) inCycle = true;
      if (inCycle) path += describeSymbol(frame.symbol, symbols->Get(frame.symbol)) + " -> ";
    }
    path += describeSymbol(again, symbols->Get(again));
    return fail("placements form a cycle: " + path);
  }

  // Called in post-order, so every child's count is known.
  bool countViews(uint32_t index) {
    // Filled on the first call. A button has no states to add anything, so it keeps the value 1
    // for its own view.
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
      // The sum is tested at each step, so it stops soon after passing the limit. Each addend is
      // itself within the limit, as a symbol beyond it has already ended the run, so the sum
      // cannot overflow.
      for (uint32_t k = 0; k < items->size() && sum <= kMaxTreeViews; ++k) {
        const auto* item = items->Get(k);
        switch (runs.next(*item)) {
          case ShapeRuns::Goes::Child:
            // Added at every placement, repeats included: a state that places a symbol of 3 views
            // twice and has one lifted run sums to 3 + 3 + 1 = 7, which makes 8 with the symbol's
            // own view.
            sum += views_[item->placement()->symbol()];
            break;
          case ShapeRuns::Goes::NewLifted:
            ++sum;
            break;
          // A shape in the symbol's own look, or one that joins a lifted run already counted,
          // needs no view of its own.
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

  const fb::Package& package_;
  std::string error_;
  SymbolIndex root_ = 0;
  std::vector<std::vector<uint32_t>> children_;  // distinct symbols each symbol places
  std::vector<uint64_t> views_;
  // Running totals for the whole package, never reset, in 64 bits so that the sums stay exact
  // until they are compared with their limits.
  uint64_t totalStates_ = 0, totalItems_ = 0, totalPoints_ = 0, flattened_ = 0, lifted_ = 0;
  uint64_t lookFlattened_ = 0;  // in the state or button look being checked
};

}  // namespace

std::string checkPackage(const fb::Package& package, PackageFacts& facts) {
  Checker checker(package);
  if (!checker.run()) return checker.error();
  // Written on success only; after an error the caller's facts are as they were.
  facts = {checker.root(), checker.liftedCount()};
  return {};
}

}  // namespace dressup::content

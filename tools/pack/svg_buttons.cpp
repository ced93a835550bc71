/*
 * Works on the complete list of symbols, looked up by class name. inlineButtonPlacements flattens
 * each button look that holds placements into plain shapes, combining matrices and colour
 * transforms on the way down; checkCycles walks the states of symbols depth first and stops at a
 * placement that leads back to a symbol still open. Both expect every placed name to be in the
 * list, and both report by throwing through fail.
 */
#include "tools/pack/svg_buttons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "tools/pack/path_data.h"

namespace dressup::pack::svg {

using display::Matrix;

namespace {

// Nesting multiplies: six levels of symbols that each place the next ten times make 10^6 shapes
// from a few lines of art. PointBudget counts points, so shapes with few or none need this limit
// of their own, held per look.
constexpr size_t kMaxInlinedItems = 1'000'000;

display::Paint recoloured(display::Paint p, const Matrix& m, const display::ColorTransform& ct) {
  if (p.kind == display::PaintKind::Solid) p.color = ct.apply(p.color);
  if (p.kind == display::PaintKind::Linear || p.kind == display::PaintKind::Radial) {
    // The gradient's points and radii stay in its own space; putting `m` on the left of its matrix
    // moves the gradient along with the outline.
    p.gradientMatrix = m * p.gradientMatrix;
    for (auto& stop : p.stops) stop.color = ct.apply(stop.color);
  }
  return p;
}

ShapeItem transformed(ShapeItem s, const Matrix& m, const display::ColorTransform& ct) {
  transformPath(s.path, m);
  s.fill = recoloured(std::move(s.fill), m, ct);
  if (s.stroke) {
    s.stroke->paint = recoloured(std::move(s.stroke->paint), m, ct);
    // A stroke has one width, so an uneven scale is averaged by area: scale(2, 8) has determinant
    // 16, and a width of 3 becomes 12. Turning or mirroring leaves the width alone.
    s.stroke->width *= std::sqrt(std::fabs(m.determinant()));
  }
  return s;
}

}  // namespace

void inlineButtonPlacements(std::vector<Symbol>& symbols, PointBudget& budget) {
  // The pointers stay good because the vector neither grows nor shrinks here. Only looks of
  // buttons are rewritten, and flatten reads only states of symbols that are not buttons, so the
  // order of the symbols does not matter.
  std::map<std::string, const Symbol*> byClass;
  for (const Symbol& s : symbols) byClass[s.className] = &s;
  std::vector<SourceLoc> stackWhere;  // the placements being drawn in, for messages
  std::function<void(const StateItems&, const Matrix&, const display::ColorTransform&,
                     std::vector<std::string>&, StateItems&)>
      flatten = [&](const StateItems& in, const Matrix& m, const display::ColorTransform& ct,
                    std::vector<std::string>& stack, StateItems& result) {
        for (const Item& item : in) {
          if (const auto* shape = std::get_if<ShapeItem>(&item)) {
            if (result.size() >= kMaxInlinedItems)
              fail(stackWhere.back(), "a button look that draws more than a million shapes");
            // Every inlined copy counts, and is counted before it is made, so the limit strikes
            // before the memory is taken.
            budget.hold(stackWhere.back(), shape->path.points.size());
            result.push_back(transformed(*shape, m, ct));
            // Tested after the transform: x = 2000 is in range, but under a scale of 1000 it
            // becomes 2e6.
            if (tooLarge(std::get<ShapeItem>(result.back())))
              fail(stackWhere.back(), "coordinates beyond the package's range of +-1e6");
            continue;
          }
          const auto& p = std::get<PlacementItem>(item);
          if (!p.visible) continue;
          const Symbol& target = *byClass.at(p.symbol);
          // The stack holds only the symbols open on the way down, so placing one symbol twice
          // side by side is no cycle.
          if (std::find(stack.begin(), stack.end(), p.symbol) != stack.end())
            fail(p.where, "placing " + inQuotes(p.symbol) + " here makes a cycle");
          if (target.kind == SymbolKind::Button)
            fail(p.where, "a button look cannot place the button " + inQuotes(p.symbol));
          if (target.states.size() != 1)
            fail(p.where, "a button look can only place a view of one state; " +
                              inQuotes(p.symbol) + " has " + std::to_string(target.states.size()));
          stack.push_back(p.symbol);
          stackWhere.push_back(p.where);
          // The inner matrix acts first: a placement scaled by 2 inside one moved by 10 takes x =
          // 3 to 6, then to 16.
          flatten(target.states[0], m * p.matrix, p.color.concat(ct), stack, result);
          stack.pop_back();
          stackWhere.pop_back();
        }
      };
  for (Symbol& s : symbols) {
    if (s.kind != SymbolKind::Button) continue;
    for (StateItems* look : {&s.rest, &s.press, s.hit ? &*s.hit : nullptr}) {
      if (!look) continue;
      bool any = std::any_of(look->begin(), look->end(), [](const Item& i) {
        return std::holds_alternative<PlacementItem>(i);
      });
      if (!any) continue;
      // Starting with the button's own name catches a look that leads back to its button.
      // stackWhere starts with the button's place, so it has a back() even for shapes directly in
      // the look.
      std::vector<std::string> stack{s.className};
      stackWhere = {s.where};
      StateItems flat;
      flatten(*look, Matrix{}, display::ColorTransform{}, stack, flat);
      *look = std::move(flat);
    }
  }
}

void checkCycles(const std::vector<Symbol>& symbols) {
  std::map<std::string, const Symbol*> byClass;
  for (const Symbol& s : symbols) byClass[s.className] = &s;
  // Unseen must stay first: marks[] creates missing entries with value zero. Done symbols are not
  // walked again, however often they are placed.
  enum class Mark : uint8_t { Unseen, Open, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::function<void(const Symbol&)> visit = [&](const Symbol& s) {
    marks[s.className] = Mark::Open;
    path.push_back(s.className);
    for (const StateItems& state : s.states) {
      for (const Item& item : state) {
        const auto* p = std::get_if<PlacementItem>(&item);
        if (!p) continue;
        Mark m = marks[p->symbol];
        if (m == Mark::Open) {
          std::string loop;
          // The message starts at the repeated symbol, not at the root of the walk: with A, B, C
          // open and C placing B it reads "B -> C -> B".
          auto from = std::find(path.begin(), path.end(), p->symbol);
          for (auto it = from; it != path.end(); ++it) loop += *it + " -> ";
          fail(p->where,
               "placing " + inQuotes(p->symbol) + " here makes a cycle: " + loop + p->symbol);
        }
        if (m == Mark::Unseen) visit(*byClass.at(p->symbol));
      }
    }
    path.pop_back();
    marks[s.className] = Mark::Done;
  };
  for (const Symbol& s : symbols)
    if (marks[s.className] == Mark::Unseen) visit(s);
}

}  // namespace dressup::pack::svg

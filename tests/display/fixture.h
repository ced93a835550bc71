#pragma once

// Hand-built looks and libraries for the runtime's tests: rectangles, a ring for the fill rule and
// a stroked line, flattened the way the loader flattens them.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/library.h"
#include "engine/display/look.h"
#include "engine/display/stage.h"

namespace dressup::display::fixture {

inline Paint solid(Rgba c) {
  Paint p;
  p.kind = PaintKind::Solid;
  p.color = c;
  return p;
}

inline Shape rect(double x0, double y0, double x1, double y1, Rgba color = {200, 80, 80, 255}) {
  Shape s;
  s.path.verbs = {PathVerb::Move, PathVerb::Line, PathVerb::Line, PathVerb::Line, PathVerb::Close};
  s.path.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  s.fill = solid(color);
  s.flatten();
  return s;
}

// Appends a circle of four cubics, clockwise in screen coordinates (y down).
inline void addCircle(Path& path, Point c, double r) {
  const double k = 0.5522847498 * r;
  path.verbs.push_back(PathVerb::Move);
  path.points.push_back({c.x + r, c.y});
  Point arcs[4][3] = {{{c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}},
                      {{c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}},
                      {{c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}},
                      {{c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}}};
  for (auto& arc : arcs) {
    path.verbs.push_back(PathVerb::Cubic);
    path.points.insert(path.points.end(), std::begin(arc), std::end(arc));
  }
  path.verbs.push_back(PathVerb::Close);
}

// Two circles drawn the same way round: the non-zero rule fills the hole, even-odd leaves it.
inline Shape ring(Point c, double outer, double inner, FillRule rule) {
  Shape s;
  addCircle(s.path, c, outer);
  addCircle(s.path, c, inner);
  s.fillRule = rule;
  s.fill = solid({80, 80, 200, 255});
  s.flatten();
  return s;
}

inline Shape line(Point a, Point b, double width) {
  Shape s;
  s.path.verbs = {PathVerb::Move, PathVerb::Line};
  s.path.points = {a, b};
  Stroke stroke;
  stroke.paint = solid({0, 0, 0, 255});
  stroke.width = width;
  s.stroke = stroke;
  s.flatten();
  return s;
}

inline Look look(std::vector<Shape> shapes) {
  Look l;
  l.shapes = std::move(shapes);
  l.computeBounds();
  return l;
}

inline Placement place(std::string name, SymbolIndex symbol, double x = 0, double y = 0) {
  Placement p;
  p.name = std::move(name);
  p.symbol = symbol;
  p.matrix = Matrix::translate(x, y);
  return p;
}

inline StateDef state(Look l, std::vector<Placement> children = {}) {
  return {std::move(l), std::move(children)};
}

// Builds a library symbol by symbol; indices are handed out in order.
struct LibraryBuilder {
  std::shared_ptr<Library> library = std::make_shared<Library>();

  SymbolIndex view(std::string className, std::vector<StateDef> states) {
    Symbol s;
    s.className = std::move(className);
    s.states = std::move(states);
    library->symbols.push_back(std::move(s));
    return static_cast<SymbolIndex>(library->symbols.size() - 1);
  }
  SymbolIndex box(std::string className, double w, double h) {
    return view(std::move(className), {state(look({rect(0, 0, w, h)}))});
  }
  SymbolIndex button(std::string className, Look rest, Look press,
                     std::optional<Look> hit = std::nullopt) {
    Symbol s;
    s.className = std::move(className);
    s.kind = SymbolKind::Button;
    s.button = {std::move(rest), std::move(press), std::move(hit)};
    library->symbols.push_back(std::move(s));
    return static_cast<SymbolIndex>(library->symbols.size() - 1);
  }
  // Fills in states after the fact, for symbols that place each other.
  StateDef& stateOf(SymbolIndex symbol, int n) {
    return library->symbols[symbol].states[static_cast<size_t>(n - 1)];
  }
  LibraryPtr done() const { return library; }
};

// A behaviour that calls back into the test on each arrival.
class Script : public Behaviour {
 public:
  using Fn = std::function<void(ViewRef, int)>;
  Script(ViewRef self, Fn fn) : self_(self), fn_(std::move(fn)) {}
  void arrived(int state) override {
    if (fn_) fn_(self_, state);
  }
  ViewRef self() const { return self_; }

 private:
  ViewRef self_;
  Fn fn_;
};

inline void bind(Stage& stage, const std::string& className, Script::Fn fn) {
  stage.registerBehaviour(className,
                          [fn](ViewRef self) { return std::make_unique<Script>(self, fn); });
}

}  // namespace dressup::display::fixture

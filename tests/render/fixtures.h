#pragma once

// Small hand-made libraries for the renderer tests: shapes in a few lines, symbols by table, looks
// built as tests/display/looks.h builds them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/display/library.h"
#include "engine/display/stage.h"
#include "tests/display/looks.h"

namespace dressup::render::testing {

using namespace display;
using display::fixture::look;
using display::fixture::solid;

inline Paint linear(Point p0, Point p1, std::vector<GradientStop> stops,
                    Spread spread = Spread::Pad, Matrix gradientMatrix = {}) {
  Paint p;
  p.kind = PaintKind::Linear;
  p.p0 = p0;
  p.p1 = p1;
  p.stops = std::move(stops);
  p.spread = spread;
  p.gradientMatrix = gradientMatrix;
  return p;
}

inline Paint radial(Point focus, double r0, Point centre, double r1,
                    std::vector<GradientStop> stops, Spread spread = Spread::Pad) {
  Paint p;
  p.kind = PaintKind::Radial;
  p.p0 = focus;
  p.r0 = r0;
  p.p1 = centre;
  p.r1 = r1;
  p.stops = std::move(stops);
  p.spread = spread;
  return p;
}

inline Stroke stroke(Rgba c, double width, LineJoin join = LineJoin::Miter,
                     LineCap cap = LineCap::Butt, double miterLimit = 4) {
  return Stroke{solid(c), width, cap, join, miterLimit};
}

// A polyline through the points, closed when asked.
inline Path polyline(std::vector<Point> points, bool closed = true) {
  Path path;
  for (size_t i = 0; i < points.size(); ++i) {
    path.verbs.push_back(i == 0 ? PathVerb::Move : PathVerb::Line);
    path.points.push_back(points[i]);
  }
  if (closed) path.verbs.push_back(PathVerb::Close);
  return path;
}

inline Path rectPath(double x, double y, double w, double h) {
  return polyline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// A circle from four cubic arcs; with a quad, to draw both kinds of curve.
inline Path circlePath(Point c, double r) {
  const double k = 0.5523 * r;
  Path p;
  p.verbs = {PathVerb::Move, PathVerb::Cubic, PathVerb::Cubic,
             PathVerb::Quad, PathVerb::Quad,  PathVerb::Close};
  p.points = {{c.x + r, c.y},     {c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r},
              {c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y},     {c.x - r, c.y - r},
              {c.x, c.y - r},     {c.x + r, c.y - r}, {c.x + r, c.y}};
  return p;
}

inline Shape shape(Path path, Paint fill, std::optional<Stroke> s = std::nullopt,
                   FillRule rule = FillRule::NonZero) {
  Shape sh;
  sh.path = std::move(path);
  sh.fill = std::move(fill);
  sh.stroke = std::move(s);
  sh.fillRule = rule;
  return sh;
}

inline Placement place(std::string name, SymbolIndex symbol, Matrix m = {},
                       ColorTransform color = {}, bool visible = true) {
  return Placement{std::move(name), symbol, m, color, visible};
}

inline StateDef state(Look l, std::vector<Placement> children = {}) {
  return StateDef{std::move(l), std::move(children)};
}

inline Symbol viewSymbol(std::string className, std::vector<StateDef> states) {
  Symbol s;
  s.className = std::move(className);
  s.states = std::move(states);
  return s;
}

// Where a failing test leaves its pictures: a folder of the build tree, made on first use.
inline std::filesystem::path failurePicture(const std::string& name) {
  const std::filesystem::path folder(DRESSUP_RENDER_FAILURES);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder / name;
}

// Symbols in order; the last one is the library's root.
inline LibraryPtr makeLibrary(std::vector<Symbol> symbols) {
  auto lib = std::make_shared<Library>();
  lib->symbols = std::move(symbols);
  lib->root = static_cast<SymbolIndex>(lib->symbols.size() - 1);
  return lib;
}

}  // namespace dressup::render::testing

#pragma once

// Hand-built looks for the tests and the benchmarks: rectangles, a ring for the fill rule and a
// stroked line, flattened the way the loader flattens them.

#include <iterator>
#include <utility>
#include <vector>

#include "engine/display/look.h"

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

// The shapes flattened as the loader flattens them, and their bounds.
inline Look look(std::vector<Shape> shapes) {
  Look l;
  l.shapes = std::move(shapes);
  for (Shape& s : l.shapes) s.flatten();
  l.computeBounds();
  return l;
}

}  // namespace dressup::display::fixture

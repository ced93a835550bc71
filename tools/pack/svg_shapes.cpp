/*
 * Turns shape elements into outlines and outlines into painted items of a state. An outline is
 * built in the element's own units, and emit then resolves fill and stroke against it, maps it
 * into the symbol's space and appends one or two items. The order inside emit matters: paints take
 * the untransformed bounds together with the matrix, so the path may be transformed only after
 * they are resolved. Malformed attributes end the run through fail, while shapes of no size give
 * an empty path.
 */
#include "tools/pack/svg_shapes.h"

#include <algorithm>
#include <cmath>

#include "tools/pack/path_data.h"
#include "tools/pack/svg_values.h"

namespace dressup::pack::svg {

using display::Matrix;
using display::Path;
using display::Rect;

bool isShapeElement(std::string_view name) {
  return name == "path" || name == "rect" || name == "circle" || name == "ellipse" ||
         name == "line" || name == "polyline" || name == "polygon";
}

// The fallback stands in for a missing attribute only; one that is present but can't be parsed is
// an error.
double lengthAttr(const Document& d, pugi::xml_node n, const char* attr, double fallback) {
  pugi::xml_attribute a = n.attribute(attr);
  if (!a) return fallback;
  auto v = parseLength(a.value());
  if (!v.value) fail(d.at(n), std::string(attr) + ": " + v.error);
  return *v.value;
}

namespace {

// Appends the outlines of the basic shapes to a path.
struct Outliner {
  Path p;

  void move(double x, double y) {
    p.verbs.push_back(display::PathVerb::Move);
    p.points.push_back({x, y});
  }
  void line(double x, double y) {
    p.verbs.push_back(display::PathVerb::Line);
    p.points.push_back({x, y});
  }
  void close() { p.verbs.push_back(display::PathVerb::Close); }
  // `from` must be the point where the path stands now, since the arc is computed from both of its
  // ends.
  void arc(display::Point from, double rx, double ry, display::Point to) {
    appendArc(p, from, rx, ry, 0, false, true, to);
  }
  // Two half turns, because an arc that ends where it starts has no defined centre. With cx 10 and
  // rx 5 it runs from x 15 to x 5 and back.
  void ellipse(double cx, double cy, double rx, double ry) {
    move(cx + rx, cy);
    arc({cx + rx, cy}, rx, ry, {cx - rx, cy});
    arc({cx - rx, cy}, rx, ry, {cx + rx, cy});
    close();
  }
  // Expects radii of at most half the sides, as rectOutline passes them; larger ones would make
  // the straight edges run backwards. A zero in either radius gives square corners.
  void rect(double x, double y, double w, double h, double rx, double ry) {
    if (rx == 0 || ry == 0) {
      move(x, y);
      line(x + w, y);
      line(x + w, y + h);
      line(x, y + h);
      close();
      return;
    }
    move(x + rx, y);
    line(x + w - rx, y);
    arc({x + w - rx, y}, rx, ry, {x + w, y + ry});
    line(x + w, y + h - ry);
    arc({x + w, y + h - ry}, rx, ry, {x + w - rx, y + h});
    line(x + rx, y + h);
    arc({x + rx, y + h}, rx, ry, {x, y + h - ry});
    line(x, y + ry);
    arc({x, y + ry}, rx, ry, {x + rx, y});
    close();
  }
};

double nonNegative(const Document& d, pugi::xml_node n, const char* attr) {
  double v = lengthAttr(d, n, attr);
  if (v < 0) fail(d.at(n), std::string(attr) + " must not be negative");
  return v;
}

Path pathOutline(const Document& d, pugi::xml_node n) {
  pugi::xml_attribute a = n.attribute("d");
  PathDataResult r = parsePathData(a.value());
  // The position counts from 0 within the attribute, the message from 1.
  if (r.error)
    fail(d.at(n, a, r.error->position), "path data: " + r.error->message + " (at character " +
                                            std::to_string(r.error->position + 1) + ")");
  return std::move(r.path);
}

// A lone rx or ry stands for both; each is at most half the side.
Path rectOutline(const Document& d, pugi::xml_node n) {
  Outliner o;
  double x = lengthAttr(d, n, "x"), y = lengthAttr(d, n, "y");
  double w = nonNegative(d, n, "width");
  double h = nonNegative(d, n, "height");
  // A rectangle without width or height draws nothing; negative sizes have already failed above.
  if (w == 0 || h == 0) return o.p;
  bool hasRx = n.attribute("rx"), hasRy = n.attribute("ry");
  double rx = nonNegative(d, n, "rx");
  double ry = nonNegative(d, n, "ry");
  // Copied before the limits are applied, so each radius is cut by its own side. A lone rx of 10
  // on a rectangle of 100 by 12 gives ry 10 as well, then min(10, 50) = 10 and min(10, 6) = 6.
  if (hasRx && !hasRy) ry = rx;
  if (hasRy && !hasRx) rx = ry;
  o.rect(x, y, w, h, std::min(rx, w / 2), std::min(ry, h / 2));
  return o.p;
}

Path pointsOutline(const Document& d, pugi::xml_node n, bool closed) {
  Outliner o;
  auto list = parseNumberList(n.attribute("points").value());
  if (!list.value) fail(d.at(n), "points: " + list.error);
  const std::vector<double>& v = *list.value;
  if (v.size() % 2 != 0) fail(d.at(n), "points: an odd count of numbers");
  // A single point makes no line, so fewer than four numbers give an empty path.
  if (v.size() < 4) return o.p;
  o.move(v[0], v[1]);
  for (size_t i = 2; i + 1 < v.size(); i += 2) o.line(v[i], v[i + 1]);
  if (closed) o.close();
  return o.p;
}

}  // namespace

// Expects a name that isShapeElement accepts: what is left after the tests is taken for a polyline
// or polygon, which differ only in the closing verb.
Path outline(const Document& d, pugi::xml_node n, std::string_view name) {
  if (name == "path") return pathOutline(d, n);
  if (name == "rect") return rectOutline(d, n);
  Outliner o;
  if (name == "circle") {
    double r = nonNegative(d, n, "r");
    if (r > 0) o.ellipse(lengthAttr(d, n, "cx"), lengthAttr(d, n, "cy"), r, r);
  } else if (name == "ellipse") {
    double rx = nonNegative(d, n, "rx");
    double ry = nonNegative(d, n, "ry");
    if (rx > 0 && ry > 0) o.ellipse(lengthAttr(d, n, "cx"), lengthAttr(d, n, "cy"), rx, ry);
  } else if (name == "line") {
    o.move(lengthAttr(d, n, "x1"), lengthAttr(d, n, "y1"));
    o.line(lengthAttr(d, n, "x2"), lengthAttr(d, n, "y2"));
  } else {
    return pointsOutline(d, n, name == "polygon");
  }
  return o.p;
}

Shapes::Shapes(Paints& paints, PointBudget& budget) : paints_(paints), budget_(budget) {}

void Shapes::emit(const Document& d, pugi::xml_node n, Path local, std::optional<Rect> box,
                  const Style& s, const Matrix& ctm, bool fillable, StateItems& out,
                  std::optional<display::FillRule> rule) {
  if (!s.visible) return;
  // Must be taken before transformPath, as the paints expect bounds in the shape's own units.
  if (!box) box = pathBounds(local);
  SourceLoc where = d.at(n);
  ShapeItem shape;
  shape.fillRule = rule.value_or(s.fillRule);
  if (fillable)
    shape.fill = paints_.resolve(d, s.fill, s, s.fillOpacity * s.opacity, box, ctm, where);
  if (s.stroke.source != PaintSource::None && s.strokeWidth > 0) {
    display::Paint paint =
        paints_.resolve(d, s.stroke, s, s.strokeOpacity * s.opacity, box, ctm, where);
    if (paint.kind != display::PaintKind::None) {
      // For example, a width of 3 under scale(2, 8) has the determinant 16, so the factor is 4 and
      // the pen is 12 wide.
      display::Stroke stroke;
      stroke.paint = std::move(paint);
      // An affine map turns a round pen into an ellipse; the package's pen is round, so its
      // width takes the mean scale of the map, sqrt(|det|): exact for rotations and uniform
      // scales, an average under a non-uniform scale or a skew.
      stroke.width = s.strokeWidth * std::sqrt(std::fabs(ctm.determinant()));
      stroke.cap = s.cap;
      stroke.join = s.join;
      stroke.miterLimit = s.miterLimit;
      // A matrix that flattens the shape has the determinant 0 and leaves no pen, so the stroke is
      // dropped.
      if (stroke.width > 0) shape.stroke = std::move(stroke);
    }
  }
  bool hasFill = shape.fill.kind != display::PaintKind::None;
  // Leaves before the range check and the budget, so a shape with nothing to paint neither fails
  // nor uses up points.
  if (!hasFill && !shape.stroke) return;
  transformPath(local, ctm);
  shape.path = std::move(local);
  if (tooLarge(shape)) fail(where, "coordinates beyond the package's range of +-1e6");
  // The count is doubled under the same condition that adds a second item below: 5 points then
  // cost 10.
  budget_.hold(where,
               shape.path.points.size() * (s.strokeFirst && hasFill && shape.stroke ? 2 : 1));
  // One item holding both would not keep this order, so it is split: a copy with the stroke alone
  // goes in first and lies behind, then the original with its fill alone.
  if (s.strokeFirst && hasFill && shape.stroke) {
    ShapeItem under = shape;
    under.fill = {};
    shape.stroke.reset();
    out.emplace_back(std::move(under));
  }
  out.emplace_back(std::move(shape));
}

}  // namespace dressup::pack::svg

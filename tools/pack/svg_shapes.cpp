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

double lengthAttr(const Document& d, pugi::xml_node n, const char* attr, double fallback) {
  pugi::xml_attribute a = n.attribute(attr);
  if (!a) return fallback;
  auto v = parseLength(a.value());
  if (!v.value) fail(d.at(n), std::string(attr) + ": " + v.error);
  return *v.value;
}

Path outline(const Document& d, pugi::xml_node n, std::string_view name) {
  Path p;
  auto move = [&](double x, double y) {
    p.verbs.push_back(display::PathVerb::Move);
    p.points.push_back({x, y});
  };
  auto line = [&](double x, double y) {
    p.verbs.push_back(display::PathVerb::Line);
    p.points.push_back({x, y});
  };
  auto close = [&] { p.verbs.push_back(display::PathVerb::Close); };
  auto ellipse = [&](double cx, double cy, double rx, double ry) {
    move(cx + rx, cy);
    appendArc(p, {cx + rx, cy}, rx, ry, 0, false, true, {cx - rx, cy});
    appendArc(p, {cx - rx, cy}, rx, ry, 0, false, true, {cx + rx, cy});
    close();
  };
  auto nonNegative = [&](double v, const char* what) {
    if (v < 0) fail(d.at(n), std::string(what) + " must not be negative");
    return v;
  };

  if (name == "path") {
    pugi::xml_attribute a = n.attribute("d");
    PathDataResult r = parsePathData(a.value());
    if (r.error)
      fail(d.at(n, a, r.error->position), "path data: " + r.error->message + " (at character " +
                                              std::to_string(r.error->position + 1) + ")");
    return std::move(r.path);
  }
  if (name == "rect") {
    double x = lengthAttr(d, n, "x"), y = lengthAttr(d, n, "y");
    double w = nonNegative(lengthAttr(d, n, "width"), "width");
    double h = nonNegative(lengthAttr(d, n, "height"), "height");
    if (w == 0 || h == 0) return p;
    bool hasRx = n.attribute("rx"), hasRy = n.attribute("ry");
    double rx = nonNegative(lengthAttr(d, n, "rx"), "rx");
    double ry = nonNegative(lengthAttr(d, n, "ry"), "ry");
    if (hasRx && !hasRy) ry = rx;
    if (hasRy && !hasRx) rx = ry;
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx == 0 || ry == 0) {
      move(x, y);
      line(x + w, y);
      line(x + w, y + h);
      line(x, y + h);
      close();
      return p;
    }
    move(x + rx, y);
    line(x + w - rx, y);
    appendArc(p, {x + w - rx, y}, rx, ry, 0, false, true, {x + w, y + ry});
    line(x + w, y + h - ry);
    appendArc(p, {x + w, y + h - ry}, rx, ry, 0, false, true, {x + w - rx, y + h});
    line(x + rx, y + h);
    appendArc(p, {x + rx, y + h}, rx, ry, 0, false, true, {x, y + h - ry});
    line(x, y + ry);
    appendArc(p, {x, y + ry}, rx, ry, 0, false, true, {x + rx, y});
    close();
    return p;
  }
  if (name == "circle") {
    double r = nonNegative(lengthAttr(d, n, "r"), "r");
    if (r > 0) ellipse(lengthAttr(d, n, "cx"), lengthAttr(d, n, "cy"), r, r);
    return p;
  }
  if (name == "ellipse") {
    double rx = nonNegative(lengthAttr(d, n, "rx"), "rx");
    double ry = nonNegative(lengthAttr(d, n, "ry"), "ry");
    if (rx > 0 && ry > 0) ellipse(lengthAttr(d, n, "cx"), lengthAttr(d, n, "cy"), rx, ry);
    return p;
  }
  if (name == "line") {
    move(lengthAttr(d, n, "x1"), lengthAttr(d, n, "y1"));
    line(lengthAttr(d, n, "x2"), lengthAttr(d, n, "y2"));
    return p;
  }
  // polyline, polygon
  auto list = parseNumberList(n.attribute("points").value());
  if (!list.value) fail(d.at(n), "points: " + list.error);
  const std::vector<double>& v = *list.value;
  if (v.size() % 2 != 0) fail(d.at(n), "points: an odd count of numbers");
  if (v.size() < 4) return p;
  move(v[0], v[1]);
  for (size_t i = 2; i + 1 < v.size(); i += 2) line(v[i], v[i + 1]);
  if (name == "polygon") close();
  return p;
}

Shapes::Shapes(Paints& paints, PointBudget& budget) : paints_(paints), budget_(budget) {}

void Shapes::emit(const Document& d, pugi::xml_node n, Path local, std::optional<Rect> box,
                  const Style& s, const Matrix& ctm, bool fillable, StateItems& out,
                  std::optional<display::FillRule> rule) {
  if (!s.visible) return;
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
      display::Stroke stroke;
      stroke.paint = std::move(paint);
      // An affine map turns a round pen into an ellipse; the package's pen is round, so its
      // width takes the mean scale of the map, sqrt(|det|): exact for rotations and uniform
      // scales, an average under a non-uniform scale or a skew.
      stroke.width = s.strokeWidth * std::sqrt(std::fabs(ctm.determinant()));
      stroke.cap = s.cap;
      stroke.join = s.join;
      stroke.miterLimit = s.miterLimit;
      if (stroke.width > 0) shape.stroke = std::move(stroke);
    }
  }
  bool hasFill = shape.fill.kind != display::PaintKind::None;
  if (!hasFill && !shape.stroke) return;
  transformPath(local, ctm);
  shape.path = std::move(local);
  if (tooLarge(shape)) fail(where, "coordinates beyond the package's range of +-1e6");
  budget_.hold(where,
               shape.path.points.size() * (s.strokeFirst && hasFill && shape.stroke ? 2 : 1));
  if (s.strokeFirst && hasFill && shape.stroke) {
    ShapeItem under = shape;
    under.fill = {};
    shape.stroke.reset();
    out.emplace_back(std::move(under));
  }
  out.emplace_back(std::move(shape));
}

}  // namespace dressup::pack::svg

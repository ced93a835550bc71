/*
 * Draws vector looks with cairo and works out the device boxes they cover. Painting and measuring
 * share the same helpers for path, fill rule and stroke style, so a box follows the geometry that
 * gets drawn. paintLook replays the shapes under the matrix already set on the context, while
 * deviceExtents sets the matrix itself and asks cairo for extents. outlineBox answers the same
 * question from contours flattened beforehand, turning to cairo only when a shape lacks them.
 */
#include "engine/render/look_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/render/cairo_handles.h"

namespace dressup::render {
namespace {

using display::ColorTransform;
using display::Paint;
using display::PaintKind;
using display::PathVerb;
using display::Point;
using display::Shape;

// Appends the path in the current user space; a path with non-finite points is dropped whole.
bool appendPath(cairo_t* cr, const display::Path& path) {
  // Checked before the first segment, so a rejected path leaves nothing half appended.
  if (!path.isFinite()) return false;
  display::forEachSegment(path, [cr](const display::PathSegment& s) {
    const auto& p = s.points;
    switch (s.verb) {
      case PathVerb::Move:
        cairo_move_to(cr, s.to.x, s.to.y);
        break;
      case PathVerb::Line:
        cairo_line_to(cr, s.to.x, s.to.y);
        break;
      // From (0,0) to (6,0) with control (3,3), the cubic's controls come out at (2,2) and (4,2).
      case PathVerb::Quad:
        // The cubic through the same curve: controls two thirds of the way to the quad's control.
        cairo_curve_to(cr, s.from.x + 2.0 / 3 * (p[0].x - s.from.x),
                       s.from.y + 2.0 / 3 * (p[0].y - s.from.y),
                       s.to.x + 2.0 / 3 * (p[0].x - s.to.x), s.to.y + 2.0 / 3 * (p[0].y - s.to.y),
                       s.to.x, s.to.y);
        break;
      case PathVerb::Cubic:
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      case PathVerb::Close:
        cairo_close_path(cr);
        break;
    }
  });
  return true;
}

void setColor(cairo_t* cr, display::Rgba c) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

cairo_extend_t extendOf(display::Spread spread) {
  switch (spread) {
    case display::Spread::Reflect:
      return CAIRO_EXTEND_REFLECT;
    case display::Spread::Repeat:
      return CAIRO_EXTEND_REPEAT;
    case display::Spread::Pad:
      break;
  }
  // Pad shares this return with any value outside the enum.
  return CAIRO_EXTEND_PAD;
}

// Sets the paint as cr's source; false when it paints nothing.
bool setPaint(cairo_t* cr, const Paint& paint, const ColorTransform& color) {
  switch (paint.kind) {
    case PaintKind::None:
      return false;
    case PaintKind::Solid:
      setColor(cr, color.apply(paint.color));
      return true;
    case PaintKind::Linear:
    case PaintKind::Radial:
      break;
  }
  // Must come before the last-stop case, which reads stops.back().
  if (paint.stops.empty()) return false;
  if (paintsLastStopOnly(paint)) {
    setColor(cr, color.apply(paint.stops.back().color));
    return true;
  }
  // Holds a value here: paintsLastStopOnly has already taken the matrices that cannot be inverted.
  const auto inverse = paint.gradientMatrix.inverted();
  // The radii are finite by now but may be negative; those are drawn as 0.
  PatternPtr pattern(
      paint.kind == PaintKind::Linear
          ? cairo_pattern_create_linear(paint.p0.x, paint.p0.y, paint.p1.x, paint.p1.y)
          : cairo_pattern_create_radial(paint.p0.x, paint.p0.y, std::max(0.0, paint.r0), paint.p1.x,
                                        paint.p1.y, std::max(0.0, paint.r1)));
  // Carries the offset reached so far, so stops never run backwards: 0.2, 0.7, 0.5 become 0.2,
  // 0.7, 0.7.
  double last = 0;
  for (const auto& stop : paint.stops) {
    last = stopOffset(stop, last);
    display::Rgba c = color.apply(stop.color);
    cairo_pattern_add_color_stop_rgba(pattern.get(), last, c.r / 255.0, c.g / 255.0, c.b / 255.0,
                                      c.a / 255.0);
  }
  cairo_pattern_set_extend(pattern.get(), extendOf(paint.spread));
  // cairo's pattern matrix maps user space to pattern space, the opposite way to gradientMatrix,
  // hence the inverse.
  cairo_matrix_t m = toCairo(*inverse);
  cairo_pattern_set_matrix(pattern.get(), &m);
  // A pattern in error would put the whole context in error once set as its source, and later
  // shapes would be lost with it.
  if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return false;
  // The context takes its own reference, so the pattern outlives this function's handle.
  cairo_set_source(cr, pattern.get());
  return true;
}

void setStrokeStyle(cairo_t* cr, const display::Stroke& stroke) {
  // In user space: cairo scales the pen by the matrix in force when the stroke is made.
  cairo_set_line_width(cr, stroke.width);
  switch (stroke.cap) {
    case display::LineCap::Butt:
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      break;
    case display::LineCap::Round:
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      break;
    case display::LineCap::Square:
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
      break;
  }
  switch (stroke.join) {
    case display::LineJoin::Miter:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      break;
    case display::LineJoin::Round:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      break;
    case display::LineJoin::Bevel:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
      break;
  }
  cairo_set_miter_limit(cr, drawnMiterLimit(stroke));
}

void setFillRule(cairo_t* cr, const Shape& shape) {
  cairo_set_fill_rule(cr, shape.fillRule == display::FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                       : CAIRO_FILL_RULE_WINDING);
}

}  // namespace

bool paintsLastStopOnly(const Paint& gradient) {
  return gradient.stops.size() == 1 || !gradient.gradientMatrix.inverted() ||
         !gradient.p0.isFinite() || !gradient.p1.isFinite() || !std::isfinite(gradient.r0) ||
         !std::isfinite(gradient.r1);
}

double stopOffset(const display::GradientStop& stop, double previous) {
  // An infinite offset counts as 0 instead of clamping to 1, so it lands on the previous stop.
  const double offset = std::isfinite(stop.offset) ? std::clamp(stop.offset, 0.0, 1.0) : 0.0;
  return std::max(previous, offset);
}

double drawnMiterLimit(const display::Stroke& stroke) {
  return std::isfinite(stroke.miterLimit) ? std::max(1.0, stroke.miterLimit) : 4.0;
}

bool drawableMatrix(const display::Matrix& m) {
  // Finite entries are not enough: scales of 1e200 overflow the determinant to infinity, and
  // scales of 1e-200 underflow it to 0.
  const double d = m.determinant();
  return m.isFinite() && std::isfinite(d) && d != 0;
}

cairo_matrix_t toCairo(const display::Matrix& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
  return c;
}

void paintLook(cairo_t* cr, const display::Look& look, const ColorTransform& color) {
  // Shapes are painted in list order, later ones over earlier ones, and each shape's stroke goes
  // over its own fill.
  for (const Shape& shape : look.shapes) {
    cairo_new_path(cr);
    if (!appendPath(cr, shape.path)) continue;
    if (setPaint(cr, shape.fill, color)) {
      setFillRule(cr, shape);
      // Keeps the path, which the stroke below uses again.
      cairo_fill_preserve(cr);
    }
    if (shape.drawsStroke() && setPaint(cr, shape.stroke->paint, color)) {
      setStrokeStyle(cr, *shape.stroke);
      cairo_stroke_preserve(cr);
    }
  }
  // The preserving calls leave the last shape's path behind; the caller gets the context back
  // without one.
  cairo_new_path(cr);
}

std::optional<display::Rect> deviceExtents(cairo_t* cr, const display::Look& look,
                                           const display::Matrix& m) {
  // Tested before the context is touched: setting a singular matrix puts cairo in an error state
  // that cairo_restore does not clear.
  if (!drawableMatrix(m)) return std::nullopt;
  cairo_save(cr);
  cairo_matrix_t cm = toCairo(m);
  cairo_set_matrix(cr, &cm);
  std::optional<display::Rect> box;
  for (const Shape& shape : look.shapes) {
    bool fills = shape.drawsFill();
    bool stroked = shape.drawsStroke();
    // Skips shapes that draw nothing before the cost of building their path.
    if (!fills && !stroked) continue;
    cairo_new_path(cr);
    if (!appendPath(cr, shape.path)) continue;
    double x0, y0, x1, y1;
    if (fills) {
      setFillRule(cr, shape);
      cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
      // cairo reports an empty area as all zeros; uniting that would stretch the box to the
      // origin.
      if (x1 > x0 && y1 > y0) box = display::unite(box, display::Rect{x0, y0, x1, y1});
    }
    if (stroked) {
      setStrokeStyle(cr, *shape.stroke);
      cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
      if (x1 > x0 && y1 > y0) box = display::unite(box, display::Rect{x0, y0, x1, y1});
    }
  }
  // The current path is not part of what cairo_save keeps, so it is cleared separately.
  cairo_new_path(cr);
  cairo_restore(cr);
  if (!box) return std::nullopt;
  // Extents come back in user space; their image is a box that holds every touched pixel.
  return m.applyToRect(*box);
}

namespace {

// A shape that draws but was not flattened: only the drawing library knows its box.
bool unflattened(const Shape& shape) {
  return !shape.bounds && shape.contours.empty() && shape.path.points.size() >= 2 &&
         (shape.drawsFill() || shape.drawsStroke());
}

// Where a pen of radius `half` around a contour point reaches, as Shape::flatten pads its bounds
// (the curve tolerance, half the width, more for square caps), with miter tips added.
void includeShape(std::optional<display::Rect>& box, const Shape& shape, const display::Matrix& m,
                  double spanX, double spanY) {
  const bool stroked = shape.drawsStroke();
  if (!shape.drawsFill() && !stroked) return;
  // Flattening in look units stays within its tolerance of the curve; straight contours need no
  // pad, but the bounds do not say which: pad every contour.
  constexpr double kCurvePad = display::kFlatteningTolerance;
  const double pad = kCurvePad + (stroked ? display::penReach(*shape.stroke) : 0);
  // The pad is in look units and the spans turn it into pixels: with xx = 3 and xy = 4, spanX is
  // 5, and a pad of 2 reaches 10 px to each side along x.
  const double px = pad * spanX, py = pad * spanY;
  // Maps the point first and pads it in device space afterwards.
  auto include = [&](Point p, double dx, double dy) {
    Point d = m.apply(p);
    display::Rect r{d.x - dx, d.y - dy, d.x + dx, d.y + dy};
    box = box ? box->united(r) : r;
  };
  for (const auto& contour : shape.contours) {
    for (Point p : contour) include(p, px, py);
  }
  // Round and bevel joins stay within the pen's reach, already included above.
  if (!stroked || shape.stroke->join != display::LineJoin::Miter) return;
  // A miter tip can lie as far as half the width times the limit from its corner: 8 units for
  // width 4 and limit 4, where the pen alone reaches 2. The limit is the one setStrokeStyle gives
  // cairo, so the box allows for the same tips.
  const double half = shape.stroke->width / 2, limit = drawnMiterLimit(*shape.stroke);
  const double tipX = kCurvePad * spanX, tipY = kCurvePad * spanY;
  for (const auto& contour : shape.contours)
    display::forEachMiterTip(contour, half, limit, [&](Point tip) { include(tip, tipX, tipY); });
}

}  // namespace

std::optional<display::Rect> outlineBox(cairo_t* scratch, const display::Look& look,
                                        const display::Matrix& m) {
  if (!drawableMatrix(m)) return std::nullopt;
  // One such shape sends the whole look to cairo, since a box built from the others would leave it
  // out.
  for (const Shape& shape : look.shapes)
    if (unflattened(shape)) return deviceExtents(scratch, look, m);
  if (!look.bounds) return std::nullopt;
  // Under scale and translation alone the look's bounds map onto the device box exactly.
  if (m.xy == 0 && m.yx == 0) return m.applyToRect(*look.bounds);
  // A circle of radius r in look units spans r * |row| of the matrix along each device axis.
  const double spanX = std::hypot(m.xx, m.xy), spanY = std::hypot(m.yx, m.yy);
  std::optional<display::Rect> box;
  // Going through the contour points keeps the box tight under rotation: a circle of radius 10
  // turned by 45 degrees stays about 20 wide, while the corners of its bounds would span about 28.
  for (const Shape& shape : look.shapes) includeShape(box, shape, m, spanX, spanY);
  // Still empty when no shape added a point, which tells the caller that nothing is drawn.
  return box;
}

}  // namespace dressup::render

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/path.h"
#include "engine/display/serial.h"

namespace dressup::display {

enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

struct GradientStop {
  double offset = 0;  // 0..1
  Rgba color;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

enum class PaintKind : uint8_t { None, Solid, Linear, Radial };
enum class Spread : uint8_t { Pad, Reflect, Repeat };

// Gradient geometry is in the shape's coordinates after `gradientMatrix`:
// linear from p0 to p1; radial from the focal circle (p0, r0) to the outer circle (p1, r1).
struct Paint {
  PaintKind kind = PaintKind::None;
  Rgba color;  // Solid
  std::vector<GradientStop> stops;
  Point p0, p1;
  double r0 = 0, r1 = 0;
  Matrix gradientMatrix;
  Spread spread = Spread::Pad;
  friend bool operator==(const Paint&, const Paint&) = default;
};

struct Stroke {
  Paint paint;
  double width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miterLimit = 4;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

// One filled and/or stroked outline. `contours` is the path flattened to polylines (closed
// implicitly for the fill test), made at load so that hit tests and bounds need no drawing library.
struct Shape {
  Path path;
  FillRule fillRule = FillRule::NonZero;
  Paint fill;
  std::optional<Stroke> stroke;

  std::vector<std::vector<Point>> contours;
  std::optional<Rect> bounds;  // fill and stroke (half the width outside), in look coordinates

  bool drawsFill() const { return fill.kind != PaintKind::None; }
  // A stroke draws with a paint and a finite width above 0.
  bool drawsStroke() const;

  // Builds `contours` and `bounds` from `path` and `stroke`.
  void flatten(double tolerance = kFlatteningTolerance);
  // Fill (with the fill rule) or stroke covers p. A fill of alpha 0 still counts.
  bool contains(Point p) const;
  // The same outline and paints: the same pixels wherever it is drawn.
  bool drawsSameAs(const Shape& other) const {
    return path == other.path && fillRule == other.fillRule && fill == other.fill &&
           stroke == other.stroke;
  }
};

// How far a stroke's pen reaches from the outline: half the width, more for square caps.
double penReach(const Stroke& stroke);

// The outer tip of a miter join at b, between the segments a-b and b-c, for a pen of half width
// `half`, when the miter limit lets it stand; otherwise the join stays within `half` of b.
std::optional<Point> miterTip(Point a, Point b, Point c, double half, double limit);

// Calls onTip(Point) for each miter tip of a flattened contour that the limit lets stand. A closed
// contour (its last point repeats its first) joins at its first point too.
template <class OnTip>
void forEachMiterTip(const std::vector<Point>& contour, double half, double limit, OnTip&& onTip) {
  const size_t n = contour.size();
  for (size_t i = 1; i + 1 < n; ++i) {
    if (auto tip = miterTip(contour[i - 1], contour[i], contour[i + 1], half, limit)) onTip(*tip);
  }
  if (n >= 3 && contour.front() == contour.back()) {
    if (auto tip = miterTip(contour[n - 2], contour[0], contour[1], half, limit)) onTip(*tip);
  }
}

// What one state of a symbol draws itself, behind its child views.
struct Look {
  std::vector<Shape> shapes;
  std::optional<Rect> bounds;  // union of the shapes' bounds; nullopt when it draws nothing
  Serial serial;               // tells this look from any other, whatever its address

  void computeBounds();
  bool empty() const { return shapes.empty(); }
  bool drawsSameAs(const Look& other) const;
  bool contains(Point p) const;
};

}  // namespace dressup::display

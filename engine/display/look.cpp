/*
 * Turns shape paths into polylines and answers hit tests on them without a drawing library.
 * Shape::flatten feeds the path's segments through a Flattener into `contours`, then grows
 * `bounds` around their points by the stroke's reach and its miter tips. Look::computeBounds joins
 * those boxes, so it has to run after its shapes are flattened. Both contains methods reject by
 * `bounds` first, so before these steps they find nothing.
 */
#include "engine/display/look.h"

#include <algorithm>
#include <cmath>

namespace dressup::display {
namespace {

Point lerp(Point a, Point b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double length(Point v) {
  return std::hypot(v.x, v.y);
}

// Builds contours from the path's segments, so that the hit area matches the drawing. A closed
// contour ends with its first point repeated.
class Flattener {
 public:
  Flattener(double tolerance, std::vector<std::vector<Point>>& out)
      : tolerance_(tolerance), out_(out) {}

  void add(const PathSegment& s) {
    switch (s.verb) {
      case PathVerb::Move:
        // A contour left with a single point is dropped here, so a Move followed by another Move
        // adds nothing.
        finish(false);
        current_ = {s.to};
        return;
      case PathVerb::Line:
        startAt(s.from);
        current_.push_back(s.to);
        return;
      case PathVerb::Quad: {
        startAt(s.from);
        // The start is copied by value because the push_back calls below may reallocate the
        // vector.
        const Point a = current_.back(), c = s.points[0], p = s.points[1];
        const int n = quadSegments(a, c, p, tolerance_);
        // k starts at 1 as the start point is already in the contour. With a (0,0), c (10,0), p
        // (10,10), t = 0.5 blends (5,0) and (10,5) into (7.5,2.5).
        for (int k = 1; k <= n; ++k) {
          double t = static_cast<double>(k) / n;
          current_.push_back(lerp(lerp(a, c, t), lerp(c, p, t), t));
        }
        curved_ = true;
        return;
      }
      case PathVerb::Cubic: {
        startAt(s.from);
        const Point a = current_.back(), c1 = s.points[0], c2 = s.points[1], p = s.points[2];
        const int n = cubicSegments(a, c1, c2, p, tolerance_);
        for (int k = 1; k <= n; ++k) {
          double t = static_cast<double>(k) / n;
          Point ab = lerp(a, c1, t), bc = lerp(c1, c2, t), cd = lerp(c2, p, t);
          current_.push_back(lerp(lerp(ab, bc, t), lerp(bc, cd, t), t));
        }
        curved_ = true;
        return;
      }
      case PathVerb::Close:
        finish(true);
        return;
    }
  }
  void finish(bool closed) {
    if (current_.size() >= 2) {
      // forEachMiterTip knows a closed contour by this repeated point, and the stroke test gets
      // its last edge from it. When the ends already meet, nothing is added, which avoids an edge
      // of zero length.
      if (closed && !(current_.front() == current_.back())) current_.push_back(current_.front());
      out_.push_back(std::move(current_));
    }
    // Clearing also gives the moved-from vector a known empty state, which startAt tests.
    current_.clear();
  }
  bool curved() const { return curved_; }

 private:
  // A segment after Close continues from the closed subpath's start in a contour of its own.
  void startAt(Point from) {
    if (current_.empty()) current_ = {from};
  }

  double tolerance_;
  std::vector<std::vector<Point>>& out_;
  std::vector<Point> current_;
  bool curved_ = false;
};

void include(std::optional<Rect>& box, Point p, double pad) {
  Rect r{p.x - pad, p.y - pad, p.x + pad, p.y + pad};
  box = box ? box->united(r) : r;
}

double distanceToSegment(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  // Clamping t keeps the nearest point on the segment; a segment of zero length measures to a.
  double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Signed crossings of a rightward ray from p (positive for edges going up in y).
int winding(const std::vector<Point>& contour, Point p) {
  int w = 0;
  size_t n = contour.size();
  for (size_t i = 0; i < n; ++i) {
    Point a = contour[i], b = contour[(i + 1) % n];  // the last edge closes the contour
    double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    // Counting one end of an edge and not the other makes a ray through a shared vertex count
    // once, and skips horizontal edges. For p (2,2), the edge (4,0) to (4,4) has side 8 and adds
    // 1.
    if (a.y <= p.y) {
      if (b.y > p.y && side > 0) ++w;
    } else if (b.y <= p.y && side < 0) {
      --w;
    }
  }
  return w;
}

}  // namespace

// The tip lies opposite the inward bisector, half / sin(half the interior angle) from b. For
// (0,0), (10,0), (10,10) and half 1 the ratio is about 1.414 and the tip is (11,-1).
std::optional<Point> miterTip(Point a, Point b, Point c, double half, double limit) {
  Point u{b.x - a.x, b.y - a.y}, v{c.x - b.x, c.y - b.y};
  double lu = length(u), lv = length(v);
  if (lu == 0 || lv == 0) return std::nullopt;
  u = {u.x / lu, u.y / lu};
  v = {v.x / lv, v.y / lv};
  Point inward{v.x - u.x, v.y - u.y};  // bisects the angle between the two segments at b
  double li = length(inward);
  if (li < 1e-9) return std::nullopt;  // straight on
  double cosInterior = -(u.x * v.x + u.y * v.y);
  double sinHalf = std::sqrt(std::max(0.0, (1 - cosInterior) / 2));
  // The path doubles back on itself here, and the ratio would grow without end.
  if (sinHalf < 1e-9) return std::nullopt;
  double ratio = 1 / sinHalf;
  if (ratio > limit) return std::nullopt;
  return Point{b.x - inward.x / li * half * ratio, b.y - inward.y / li * half * ratio};
}

double penReach(const Stroke& stroke) {
  const double half = stroke.width / 2;
  // A square cap's corner is half a width along and half across.
  return stroke.cap == LineCap::Square ? half * std::sqrt(2.0) : half;
}

bool Shape::drawsStroke() const {
  return stroke && stroke->paint.kind != PaintKind::None && stroke->width > 0 &&
         std::isfinite(stroke->width);
}

void Shape::flatten(double tolerance) {
  // Written as a negation so that NaN also falls back to the default.
  if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = kFlatteningTolerance;
  contours.clear();
  bounds.reset();

  Flattener f(tolerance, contours);
  forEachSegment(path, [&f](const PathSegment& segment) { f.add(segment); });
  f.finish(false);

  bool fills = drawsFill();
  bool stroked = drawsStroke();
  // The contours stay, but without bounds no point hits the shape.
  if (!fills && !stroked) return;
  // A curve may bulge past its chords by up to the tolerance.
  double curvePad = f.curved() ? tolerance : 0;
  const double pad = curvePad + (stroked ? penReach(*stroke) : 0);
  for (const auto& contour : contours) {
    for (Point p : contour) include(bounds, p, pad);
    if (!stroked || stroke->join != LineJoin::Miter) continue;
    forEachMiterTip(contour, stroke->width / 2, stroke->miterLimit,
                    [&](Point tip) { include(bounds, tip, curvePad); });
  }
}

bool Shape::contains(Point p) const {
  if (!bounds || !bounds->contains(p)) return false;
  if (drawsFill()) {
    int total = 0;  // its parity is that of the crossings, for the even-odd rule
    for (const auto& contour : contours) total += winding(contour, p);
    // Two nested contours in the same direction total 2 inside the inner one: filled by NonZero, a
    // hole by EvenOdd.
    if (fillRule == FillRule::EvenOdd ? (total & 1) != 0 : total != 0) return true;
  }
  if (drawsStroke()) {
    double half = stroke->width / 2;
    for (const auto& contour : contours) {
      // Unlike the fill test, this adds no closing edge to an open contour.
      for (size_t i = 0; i + 1 < contour.size(); ++i) {
        if (distanceToSegment(p, contour[i], contour[i + 1]) <= half) return true;
      }
    }
  }
  return false;
}

void Look::computeBounds() {
  bounds.reset();
  for (const Shape& shape : shapes) bounds = unite(bounds, shape.bounds);
}

bool Look::drawsSameAs(const Look& other) const {
  // Shapes are compared in order, and a different count is unequal; bounds and serial play no
  // part.
  return std::equal(shapes.begin(), shapes.end(), other.shapes.begin(), other.shapes.end(),
                    [](const Shape& a, const Shape& b) { return a.drawsSameAs(b); });
}

bool Look::contains(Point p) const {
  if (!bounds || !bounds->contains(p)) return false;
  for (const Shape& shape : shapes) {
    if (shape.contains(p)) return true;
  }
  return false;
}

}  // namespace dressup::display

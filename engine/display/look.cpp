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

// Segments for a Bezier curve from Wang's bound on the second differences of its control points:
// the polyline then stays within `tolerance` of the curve.
int segmentsFor(double secondDifference, double degreeFactor, double tolerance) {
  double n = std::ceil(std::sqrt(degreeFactor * secondDifference / tolerance));
  if (!std::isfinite(n) || n < 1) return 1;
  return static_cast<int>(std::min(n, 1024.0));
}

double secondDifference(Point a, Point b, Point c) {
  return length({a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y});
}

// Builds contours the way cairo builds its path, so the hit area matches the drawing: a segment
// without a current point starts a subpath at its first point, and after Close the current point
// is the start of the closed subpath. A closed contour ends with its first point repeated.
class Flattener {
 public:
  Flattener(double tolerance, std::vector<std::vector<Point>>& out)
      : tolerance_(tolerance), out_(out) {}

  void move(Point p) {
    finish(false);
    current_ = {p};
    start_ = p;
    hasCurrent_ = true;
  }
  void line(Point p) {
    if (!begin(p, false)) return;
    current_.push_back(p);
  }
  void quad(Point c, Point p) {
    if (!begin(c, true)) return;
    Point a = current_.back();
    int n = segmentsFor(secondDifference(a, c, p), 0.25, tolerance_);
    for (int k = 1; k <= n; ++k) {
      double t = static_cast<double>(k) / n;
      current_.push_back(lerp(lerp(a, c, t), lerp(c, p, t), t));
    }
    curved_ = true;
  }
  void cubic(Point c1, Point c2, Point p) {
    if (!begin(c1, true)) return;
    Point a = current_.back();
    double dd = std::max(secondDifference(a, c1, c2), secondDifference(c1, c2, p));
    int n = segmentsFor(dd, 0.75, tolerance_);
    for (int k = 1; k <= n; ++k) {
      double t = static_cast<double>(k) / n;
      Point ab = lerp(a, c1, t), bc = lerp(c1, c2, t), cd = lerp(c2, p, t);
      current_.push_back(lerp(lerp(ab, bc, t), lerp(bc, cd, t), t));
    }
    curved_ = true;
  }
  void close() {
    if (current_.empty()) return;
    finish(true);
    hasCurrent_ = true;  // at start_
  }
  void finish(bool closed) {
    if (current_.size() >= 2) {
      if (closed && !(current_.front() == current_.back())) current_.push_back(current_.front());
      out_.push_back(std::move(current_));
    }
    current_.clear();
  }
  bool curved() const { return curved_; }

 private:
  // Without a current point, cairo turns a line into a move to its end and starts a curve at its
  // first control point. False when nothing is left to draw.
  bool begin(Point first, bool curve) {
    if (!current_.empty()) return true;
    if (hasCurrent_) {
      current_ = {start_};
      return true;
    }
    current_ = {first};
    start_ = first;
    hasCurrent_ = true;
    return curve;
  }

  double tolerance_;
  std::vector<std::vector<Point>>& out_;
  std::vector<Point> current_;
  Point start_;
  bool hasCurrent_ = false;
  bool curved_ = false;
};

bool draws(const Paint& paint) {
  return paint.kind != PaintKind::None;
}

bool strokes(const std::optional<Stroke>& stroke) {
  return stroke && draws(stroke->paint) && stroke->width > 0 && std::isfinite(stroke->width);
}

void include(std::optional<Rect>& box, Point p, double pad) {
  Rect r{p.x - pad, p.y - pad, p.x + pad, p.y + pad};
  box = box ? box->united(r) : r;
}

// The outer tip of a miter join at b, between the segments a-b and b-c, when the miter limit
// lets it stand; otherwise the join stays within half the width of b.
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
  if (sinHalf < 1e-9) return std::nullopt;
  double ratio = 1 / sinHalf;
  if (ratio > limit) return std::nullopt;
  return Point{b.x - inward.x / li * half * ratio, b.y - inward.y / li * half * ratio};
}

double distanceToSegment(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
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
    if (a.y <= p.y) {
      if (b.y > p.y && side > 0) ++w;
    } else if (b.y <= p.y && side < 0) {
      --w;
    }
  }
  return w;
}

}  // namespace

void Shape::flatten(double tolerance) {
  if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = 0.25;
  contours.clear();
  bounds.reset();

  Flattener f(tolerance, contours);
  size_t next = 0;
  auto take = [&](size_t count, Point* out) {
    if (path.points.size() - next < count) return false;
    for (size_t i = 0; i < count; ++i) out[i] = path.points[next + i];
    next += count;
    return true;
  };
  for (PathVerb verb : path.verbs) {
    Point p[3];
    bool ok = true;
    switch (verb) {
      case PathVerb::Move:
        ok = take(1, p);
        if (ok && p[0].isFinite()) f.move(p[0]);
        break;
      case PathVerb::Line:
        ok = take(1, p);
        if (ok && p[0].isFinite()) f.line(p[0]);
        break;
      case PathVerb::Quad:
        ok = take(2, p);
        if (ok && p[0].isFinite() && p[1].isFinite()) f.quad(p[0], p[1]);
        break;
      case PathVerb::Cubic:
        ok = take(3, p);
        if (ok && p[0].isFinite() && p[1].isFinite() && p[2].isFinite()) f.cubic(p[0], p[1], p[2]);
        break;
      case PathVerb::Close:
        f.close();
        break;
    }
    if (!ok) break;  // a path that runs out of points ends there
  }
  f.finish(false);

  bool fills = draws(fill);
  bool stroked = strokes(stroke);
  if (!fills && !stroked) return;
  double curvePad = f.curved() ? tolerance : 0;
  double pad = curvePad;
  if (stroked) {
    double half = stroke->width / 2;
    pad += stroke->cap == LineCap::Square ? half * std::sqrt(2.0) : half;
  }
  for (const auto& contour : contours) {
    for (Point p : contour) include(bounds, p, pad);
    if (!stroked || stroke->join != LineJoin::Miter) continue;
    double half = stroke->width / 2;
    size_t n = contour.size();
    bool closed = n >= 3 && contour.front() == contour.back();
    for (size_t i = 1; i + 1 < n; ++i) {
      if (auto tip = miterTip(contour[i - 1], contour[i], contour[i + 1], half, stroke->miterLimit))
        include(bounds, *tip, curvePad);
    }
    if (closed) {
      if (auto tip = miterTip(contour[n - 2], contour[0], contour[1], half, stroke->miterLimit))
        include(bounds, *tip, curvePad);
    }
  }
}

bool Shape::contains(Point p) const {
  if (!bounds || !bounds->contains(p)) return false;
  if (draws(fill)) {
    int total = 0;  // its parity is that of the crossings, for the even-odd rule
    for (const auto& contour : contours) total += winding(contour, p);
    if (fillRule == FillRule::EvenOdd ? (total & 1) != 0 : total != 0) return true;
  }
  if (strokes(stroke)) {
    double half = stroke->width / 2;
    for (const auto& contour : contours) {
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

bool Look::contains(Point p) const {
  if (!bounds || !bounds->contains(p)) return false;
  for (const Shape& shape : shapes) {
    if (shape.contains(p)) return true;
  }
  return false;
}

}  // namespace dressup::display

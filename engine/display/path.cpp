#include "engine/display/path.h"

#include <algorithm>
#include <cmath>

namespace dressup::display {
namespace {

int segmentsFor(double secondDifference, double degreeFactor, double tolerance) {
  const double n = std::ceil(std::sqrt(degreeFactor * secondDifference / tolerance));
  // An infinite or NaN count, as from a zero tolerance, becomes one segment.
  if (!std::isfinite(n) || n < 1) return 1;
  return static_cast<int>(std::min(n, static_cast<double>(kMaxCurveSegments)));
}

// The plain root of the squares is what packages have always been counted with, so the loader's
// limits stay where they were; hypot only takes over where the squares overflow.
double secondDifference(Point a, Point b, Point c) {
  const double dx = a.x - 2 * b.x + c.x, dy = a.y - 2 * b.y + c.y;
  const double root = std::sqrt(dx * dx + dy * dy);
  return std::isfinite(root) ? root : std::hypot(dx, dy);
}

}  // namespace

// From (0,0), control (50,100), to (100,0): difference 200, so tolerance 0.25 gives
// ceil(sqrt(200)) = 15.
int quadSegments(Point from, Point control, Point to, double tolerance) {
  return segmentsFor(secondDifference(from, control, to), 0.25, tolerance);
}

int cubicSegments(Point from, Point control1, Point control2, Point to, double tolerance) {
  const double dd = std::max(secondDifference(from, control1, control2),
                             secondDifference(control1, control2, to));
  return segmentsFor(dd, 0.75, tolerance);
}

}  // namespace dressup::display

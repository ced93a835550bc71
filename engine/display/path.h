#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/display/geometry.h"

namespace dressup::display {

enum class PathVerb : uint8_t { Move, Line, Quad, Cubic, Close };

// The points a verb takes: Move 1, Line 1, Quad 2, Cubic 3, Close 0.
constexpr size_t pointsOf(PathVerb verb) {
  switch (verb) {
    case PathVerb::Move:
    case PathVerb::Line:
      return 1;
    case PathVerb::Quad:
      return 2;
    case PathVerb::Cubic:
      return 3;
    case PathVerb::Close:
      return 0;
  }
  return 0;
}

struct Path {
  std::vector<PathVerb> verbs;
  std::vector<Point> points;
  friend bool operator==(const Path&, const Path&) = default;

  bool isFinite() const {
    for (const Point& p : points)
      if (!p.isFinite()) return false;
    return true;
  }
};

// One piece of a path as it is drawn, with the pen's position before it spelt out. Only the fields
// that the verb uses hold its values.
struct PathSegment {
  PathVerb verb = PathVerb::Move;
  Point from;                     // the pen before the segment (for a Move: unused)
  std::array<Point, 3> points{};  // the verb's own, pointsOf(verb) of them
  Point to;                       // the pen after: the last point, or the subpath's start on Close
};

// Reads a path verb by verb, with the rules that everything which walks a path shares (drawing,
// flattening, export, the loader's checks), so that the hit area, the pixels and the exported
// file agree:
// - a verb with a point that is not finite draws nothing and leaves the pen where it was;
// - with no current point, a line only moves the pen to its end, and a curve first moves the pen
//   to its first control point;
// - Close without a current point does nothing; after Close the pen stands at the start of the
//   subpath it closed.
// A reader with verbs and points of its own kind (a package's tables) converts and feeds them one
// verb at a time; one with a Path calls forEachSegment.
class PathPen {
 public:
  // Calls onSegment(const PathSegment&) for what the verb draws: nothing, one segment, or a move
  // then the curve. `points` holds the verb's pointsOf(verb) points.
  template <class OnSegment>
  void take(PathVerb verb, std::span<const Point> points, OnSegment&& onSegment) {
    if (verb > PathVerb::Close) return;  // not a verb
    const size_t count = pointsOf(verb);
    if (points.size() < count) return;
    for (size_t i = 0; i < count; ++i)
      if (!points[i].isFinite()) return;
    PathSegment& s = segment_;
    if (verb == PathVerb::Close) {
      if (!hasCurrent_) return;
      s.verb = verb;
      s.from = current_;
      s.to = current_ = start_;
      onSegment(std::as_const(s));
      return;
    }
    if (!hasCurrent_ || verb == PathVerb::Move) {
      s.verb = PathVerb::Move;
      s.points[0] = s.to = start_ = current_ = points[0];
      hasCurrent_ = true;
      onSegment(std::as_const(s));
      if (verb == PathVerb::Move || verb == PathVerb::Line) return;
    }
    s.verb = verb;
    for (size_t i = 0; i < count; ++i) s.points[i] = points[i];
    s.from = current_;
    s.to = current_ = points[count - 1];
    onSegment(std::as_const(s));
  }

 private:
  bool hasCurrent_ = false;
  Point current_, start_;
  PathSegment segment_;  // filled anew for each segment, so that taking a verb clears nothing
};

// Calls onSegment(const PathSegment&) for each segment of the path, in order. A verb that lacks
// its points ends the path there.
template <class OnSegment>
void forEachSegment(const Path& path, OnSegment&& onSegment) {
  PathPen pen;
  std::span<const Point> rest(path.points);
  for (PathVerb verb : path.verbs) {
    const size_t count = pointsOf(verb);
    if (rest.size() < count) return;
    pen.take(verb, rest.first(count), onSegment);
    rest = rest.subspan(count);
  }
}

// Flattened outlines stay within this distance of their curves, in the look's units.
inline constexpr double kFlatteningTolerance = 0.25;
inline constexpr int kMaxCurveSegments = 1024;

// The straight segments that keep a curve's polyline within `tolerance` of it (Wang's bound on
// the second differences of the control points), from 1 to kMaxCurveSegments. Whatever counts
// ahead what flattening will cost (a loader bounding a package's memory) counts with these.
int quadSegments(Point from, Point control, Point to, double tolerance = kFlatteningTolerance);
int cubicSegments(Point from, Point control1, Point control2, Point to,
                  double tolerance = kFlatteningTolerance);

}  // namespace dressup::display

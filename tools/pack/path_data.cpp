/*
 * Parses SVG path data into verbs and points, and provides arcs, bounds and transforms for such
 * paths. The parser takes one command at a time, keeps the pen, the subpath's start and the last
 * control point between commands, and hands absolute points to a builder that appends them. Arcs
 * pass through their centre form and become cubics, so a path holds only moves, lines, quads,
 * cubics and closes. A syntax error gives its position and message with an empty path.
 */
#include "tools/pack/path_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "engine/display/path.h"
#include "tools/pack/scanner.h"

namespace dressup::pack {

using display::PathVerb;
using display::Point;

namespace {

// Appends verbs with their points in step: one point for a move or line, two for a quad, three for
// a cubic, none for a close. `open_` tells whether a subpath is under way, which decides if a
// drawing call must first insert a move.
class PathBuilder {
 public:
  explicit PathBuilder(display::Path& path) : path_(path) {}

  void moveTo(Point p) {
    // A moveto right after another only moves the pen.
    if (!path_.verbs.empty() && path_.verbs.back() == PathVerb::Move) {
      // "M 1 1 M 5 5 L 9 9" thus keeps a single move, to (5, 5).
      path_.points.back() = p;
    } else {
      path_.verbs.push_back(PathVerb::Move);
      path_.points.push_back(p);
    }
    open_ = true;
  }
  void lineTo(Point p) {
    reopen();
    path_.verbs.push_back(PathVerb::Line);
    path_.points.push_back(p);
  }
  void quadTo(Point c, Point p) {
    reopen();
    path_.verbs.push_back(PathVerb::Quad);
    path_.points.insert(path_.points.end(), {c, p});
  }
  void cubicTo(Point c1, Point c2, Point p) {
    reopen();
    path_.verbs.push_back(PathVerb::Cubic);
    path_.points.insert(path_.points.end(), {c1, c2, p});
  }
  void arcTo(Point from, double rx, double ry, double xAxisDegrees, bool largeArc, bool sweep,
             Point to) {
    // Tested before reopen(), so that an arc that draws nothing does not leave a stray move after
    // a closepath.
    if (from == to) return;
    reopen();
    appendArc(path_, from, rx, ry, xAxisDegrees, largeArc, sweep, to);
  }
  void close(Point start) {
    // A second closepath in a row adds nothing: "Z Z" leaves one Close.
    if (!open_) return;
    path_.verbs.push_back(PathVerb::Close);
    open_ = false;
    start_ = start;
  }

 private:
  // Drawing on after a closepath starts a new subpath at the closed one's start.
  void reopen() {
    if (open_) return;
    path_.verbs.push_back(PathVerb::Move);
    path_.points.push_back(start_);
    open_ = true;
  }

  display::Path& path_;
  bool open_ = false;
  Point start_;
};

// The count of numbers one use of the command takes, or -1 for a letter that is no command. The
// largest, 7, is the size of `args_`.
int argumentCount(char command) {
  switch (std::toupper(static_cast<unsigned char>(command))) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'C':
      return 6;
    case 'S':
    case 'Q':
      return 4;
    case 'A':
      return 7;
    case 'Z':
      return 0;
    default:
      return -1;
  }
}

constexpr const char* kStartWithMove = "path data must start with a moveto (M or m)";

// Reads path data command by command: the command letter (or the repetition of the last one),
// then its numbers, then the handler of its family draws it.
class PathDataParser {
 public:
  explicit PathDataParser(std::string_view d) : d_(d), in_(d) {}

  PathDataResult run() {
    in_.skipSpaces();
    while (!in_.atEnd()) {
      if (!readCommand() || !readArguments()) return failed();
      draw();
      // Taking the separator here lets "L 1 2, 3 4" go on with a second pair.
      in_.skipSeparator();
    }
    // The loop has consumed the separators by now, so a trailing comma has to be looked for in the
    // text itself.
    if (!checkEnd()) return failed();
    // Only pen moves draw nothing.
    if (std::all_of(result_.path.verbs.begin(), result_.path.verbs.end(),
                    [](PathVerb v) { return v == PathVerb::Move; }))
      result_.path = {};
    // A member is not moved implicitly on return. This leaves the parser spent, so run() is for
    // one call.
    return std::move(result_);
  }

 private:
  // Returns false so that a caller can record the error and leave in one statement.
  bool fail(size_t at, std::string message) {
    result_.error = PathDataError{at, std::move(message)};
    return false;
  }
  // Whatever was drawn before the error is dropped, so an error never comes with half a path.
  PathDataResult failed() {
    result_.path = {};
    return std::move(result_);
  }

  // A letter is consumed, while a number stays in the scanner for readArguments and reuses
  // `command_` from the round before.
  bool readCommand() {
    const size_t at = in_.pos();
    const char c = in_.peek();
    if (std::isalpha(static_cast<unsigned char>(c))) {
      if (argumentCount(c) < 0) return fail(at, std::string("unknown path command '") + c + "'");
      command_ = c;
      in_.advance();
    } else if (in_.startsNumber()) {
      if (command_ == 0) return fail(at, kStartWithMove);
      if (command_ == 'Z' || command_ == 'z') return fail(at, "closepath takes no numbers");
      // Implicit repetition; further pairs after a moveto are linetos.
      if (command_ == 'M') command_ = 'L';
      // The stored command itself changes, so every later pair is a lineto too, and case is kept:
      // "m 1 1 2 2" moves to (1, 1) and draws a line to (3, 3).
      if (command_ == 'm') command_ = 'l';
    } else {
      return fail(at, std::string("unexpected '") + c + "' in path data");
    }
    // An accepted moveto adds a verb, so an empty list means that this is the first command.
    if (result_.path.verbs.empty() && command_ != 'M' && command_ != 'm')
      return fail(at, kStartWithMove);
    upper_ = static_cast<char>(std::toupper(static_cast<unsigned char>(command_)));
    relative_ = command_ != upper_;
    return true;
  }

  bool readArguments() {
    const int count = argumentCount(command_);
    in_.skipSpaces();
    for (int i = 0; i < count; ++i) {
      // SVG lets the two arc flags run into what follows: in "a5 5 0 0110 10" they are 0 and 1,
      // and the end is 10 10. Read as an ordinary number, 0110 would swallow both.
      const bool flag = upper_ == 'A' && (i == 3 || i == 4);
      if (i > 0 && in_.skipSeparator() && !in_.startsNumber() && !flag)
        return fail(in_.pos(), "expected a number after ','");
      if (flag) {
        auto f = in_.flag();
        if (!f) return fail(in_.pos(), "expected an arc flag (0 or 1)");
        args_[i] = *f ? 1 : 0;
        continue;
      }
      std::optional<double> v = in_.number();
      if (!v) {
        // The end is told apart from a bad character because there is nothing to quote once the
        // text has run out.
        if (in_.atEnd())
          return fail(in_.pos(), std::string("'") + command_ + "' needs " + std::to_string(count) +
                                     " numbers");
        return fail(in_.pos(), std::string("bad number at '") + in_.peek() + "'");
      }
      args_[i] = *v;
    }
    return true;
  }

  void draw() {
    // Fixed once per command, so every point of a relative curve counts from the pen at its start,
    // not from the point before: from (10, 10), "c 1 0 2 0 3 0" has controls (11, 10) and (12, 10)
    // and ends at (13, 10).
    base_ = relative_ ? current_ : Point{0, 0};
    switch (upper_) {
      case 'C':
      case 'S':
        drawCubic();
        break;
      case 'Q':
      case 'T':
        drawQuad();
        break;
      case 'A':
        drawArc();
        break;
      default:
        drawStraight();
        break;
    }
    // Set after drawing, because reflected() needs the letter of the command before this one.
    previous_ = upper_;
  }

  Point pointAt(int i) const { return {base_.x + args_[i], base_.y + args_[i + 1]}; }

  // A smooth curve's first control mirrors the last one of a curve of its kind, else it is the
  // pen.
  Point reflected(char plain, char smooth) const {
    if (previous_ != plain && previous_ != smooth) return current_;
    // With the pen at (10, 0) and the last control at (8, 3), the mirrored control is (12, -3).
    return {2 * current_.x - lastControl_.x, 2 * current_.y - lastControl_.y};
  }

  void drawStraight() {
    switch (upper_) {
      case 'M':
        current_ = start_ = pointAt(0);
        out_.moveTo(current_);
        return;
      case 'L':
        current_ = pointAt(0);
        out_.lineTo(current_);
        return;
      case 'H':
        // Only x changes; y stays at the pen even for an absolute command, where `base_` is the
        // origin.
        current_.x = base_.x + args_[0];
        out_.lineTo(current_);
        return;
      case 'V':
        current_.y = base_.y + args_[0];
        out_.lineTo(current_);
        return;
      case 'Z':
        out_.close(start_);
        // The pen returns to the start, so a relative command after a closepath counts from there.
        current_ = start_;
        return;
    }
  }

  void drawCubic() {
    const bool smooth = upper_ == 'S';
    // Must come before `current_` moves, since the reflection is about the old pen. The smooth
    // form has no first control among its numbers, so its other points sit two places earlier.
    const Point c1 = smooth ? reflected('C', 'S') : pointAt(0);
    const Point c2 = pointAt(smooth ? 0 : 2);
    current_ = pointAt(smooth ? 2 : 4);
    out_.cubicTo(c1, c2, current_);
    lastControl_ = c2;
  }

  void drawQuad() {
    const bool smooth = upper_ == 'T';
    const Point c = smooth ? reflected('Q', 'T') : pointAt(0);
    current_ = pointAt(smooth ? 0 : 2);
    out_.quadTo(c, current_);
    // For a smooth curve this is the mirrored control, so a run of T commands goes on reflecting
    // from curve to curve.
    lastControl_ = c;
  }

  void drawArc() {
    // The end is in places 5 and 6, after the radii, the rotation and the flags. The radii are
    // lengths, so a relative command does not shift them.
    const Point to = pointAt(5);
    out_.arcTo(current_, args_[0], args_[1], args_[2], args_[3] != 0, args_[4] != 0, to);
    current_ = to;
  }

  // A trailing comma is left for nothing to follow.
  bool checkEnd() {
    // Trailing white space is skipped, so the error points at the comma.
    if (d_.empty()) return true;
    const size_t end = d_.find_last_not_of(" \t\r\n\f");
    if (end != std::string_view::npos && d_[end] == ',')
      return fail(end, "path data ends with ','");
    return true;
  }

  std::string_view d_;
  Scanner in_;
  PathDataResult result_;
  // The builder holds a reference into `result_`, so `result_` must be declared before it.
  PathBuilder out_{result_.path};
  char command_ = 0;
  char upper_ = 0;
  char previous_ = 0;  // the last command drawn, upper case, for the smooth curves' reflection
  bool relative_ = false;
  double args_[7] = {};
  Point base_, current_, start_, lastControl_;
};

}  // namespace

namespace {

// An elliptical arc by its centre: radii, axis rotation (as cos and sin), start angle and sweep.
struct CentredArc {
  // Angles are in radians. `delta` is signed and, added to `theta1`, gives the end angle.
  double cx, cy, rx, ry, c, s, theta1, delta;
};

// Endpoint to centre parameterisation (SVG implementation notes F.6.5 and F.6.6); radii too
// small to reach are scaled up.
CentredArc centreOf(Point from, Point to, double rx, double ry, double xAxisDegrees, bool largeArc,
                    bool sweep) {
  double phi = xAxisDegrees * std::numbers::pi / 180;
  double c = std::cos(phi), s = std::sin(phi);
  // Half the chord, turned back by the axis rotation: the start point in a frame centred on the
  // chord's midpoint and aligned with the ellipse.
  double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
  double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
  // Above 1, no ellipse of these radii can reach both ends. From (0, 0) to (10, 0) with radii 3,
  // x1 is -5, lambda is 25/9 and k is 5/3, so both radii become 5, half the chord.
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    double k = std::sqrt(lambda);
    rx *= k;
    ry *= k;
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After scaling, the numerator is zero in theory and may round to just below it; the clamp keeps
  // the root from becoming NaN.
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  // Two ellipses fit both ends, one on each side of the chord; comparing the flags picks the
  // centre.
  if (largeArc == sweep) coef = -coef;
  double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
  double cx = c * cx1 - s * cy1 + (from.x + to.x) / 2;
  double cy = s * cx1 + c * cy1 + (from.y + to.y) / 2;

  // The signed angle from u to v. atan2 needs no unit vectors and cannot leave its domain through
  // rounding, as acos could.
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // The angle so far is the shorter way round. A full turn is added or removed when its sign
  // disagrees with the sweep flag: -90 degrees with `sweep` set becomes 270.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  return {cx, cy, rx, ry, c, s, theta1, delta};
}

// At most a quarter turn per cubic keeps the error far below a pixel at any size we draw.
void appendCubics(display::Path& path, const CentredArc& arc, Point from, Point to) {
  // Plain copies: lambdas cannot capture structured bindings before clang 16.
  const double cx = arc.cx, cy = arc.cy, rx = arc.rx, ry = arc.ry, c = arc.c, s = arc.s;
  const double theta1 = arc.theta1, delta = arc.delta;
  // The small subtraction stops rounding from adding a segment, so a half turn a hair over pi
  // still takes two. A tiny arc still gets one.
  int segments =
      std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
  double step = delta / segments;
  // The control distance as a fraction of the derivative: about 0.5523 for a quarter turn. It is
  // negative for a negative step, which points the controls the right way for a backward sweep.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  auto onEllipse = [&](double t) {
    double ex = rx * std::cos(t), ey = ry * std::sin(t);
    return Point{c * ex - s * ey + cx, s * ex + c * ey + cy};
  };
  // No centre is added here, since this is a direction and not a position.
  auto derivative = [&](double t) {
    double ex = -rx * std::sin(t), ey = ry * std::cos(t);
    return Point{c * ex - s * ey, s * ex + c * ey};
  };
  double t = theta1;
  Point p = from;
  for (int i = 0; i < segments; ++i) {
    double t2 = t + step;
    Point d1 = derivative(t), d2 = derivative(t2);
    // The last segment ends on the given point itself, so rounding opens no gap before the next
    // segment.
    Point end = i + 1 == segments ? to : onEllipse(t2);
    path.verbs.push_back(PathVerb::Cubic);
    path.points.push_back({p.x + k * d1.x, p.y + k * d1.y});
    path.points.push_back({end.x - k * d2.x, end.y - k * d2.y});
    path.points.push_back(end);
    p = end;
    t = t2;
  }
}

}  // namespace

void appendArc(display::Path& path, Point from, double rx, double ry, double xAxisDegrees,
               bool largeArc, bool sweep, Point to) {
  // The path's pen must already be at `from`, as no move is added here.
  if (from == to) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // centreOf divides by both radii, so a zero one must be handled here, as a straight line.
  if (rx == 0 || ry == 0) {
    path.verbs.push_back(PathVerb::Line);
    path.points.push_back(to);
    return;
  }
  appendCubics(path, centreOf(from, to, rx, ry, xAxisDegrees, largeArc, sweep), from, to);
}

PathDataResult parsePathData(std::string_view d) {
  return PathDataParser(d).run();
}

namespace {

// Roots in (0, 1) of a*t^2 + b*t + c.
int rootsInside(double a, double b, double c, double out[2]) {
  int n = 0;
  // A vanishing square term leaves a linear equation; dividing by it would give huge or infinite
  // roots.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) out[n++] = -c / b;
  } else {
    double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      double q = std::sqrt(disc);
      out[n++] = (-b + q) / (2 * a);
      out[n++] = (-b - q) / (2 * a);
    }
  }
  int m = 0;
  // Filters in place: `m` never passes `i`, so no root is overwritten before it is read.
  for (int i = 0; i < n; ++i)
    if (out[i] > 0 && out[i] < 1) out[m++] = out[i];
  return m;
}

double along(Point p, int axis) {
  return axis ? p.y : p.x;
}

// The extrema of a curve inside it, where its derivative on an axis is zero.
template <class Add>
void addQuadExtrema(Point from, Point c, Point e, Add&& add) {
  for (int axis = 0; axis < 2; ++axis) {
    double p0 = along(from, axis), p1 = along(c, axis), p2 = along(e, axis);
    double den = p0 - 2 * p1 + p2;
    if (den == 0) continue;
    // For 0, 10, 0 on an axis, den is -20 and t is 0.5, and the curve reaches 5 there, not the
    // control's 10. A zero den above means the axis changes at a constant rate and has no turning
    // point.
    double t = (p0 - p1) / den;
    if (t > 0 && t < 1) {
      double u = 1 - t;
      add({u * u * from.x + 2 * u * t * c.x + t * t * e.x,
           u * u * from.y + 2 * u * t * c.y + t * t * e.y});
    }
  }
}

template <class Add>
void addCubicExtrema(Point from, Point c1, Point c2, Point e, Add&& add) {
  for (int axis = 0; axis < 2; ++axis) {
    double p0 = along(from, axis), p1 = along(c1, axis), p2 = along(c2, axis), p3 = along(e, axis);
    double t[2];
    // These are the coefficients of the cubic's derivative. For 0, 10, 10, 0 they are 0, -60 and
    // 30, so t is 0.5 and the curve peaks at 7.5.
    int n = rootsInside(3 * (-p0 + 3 * p1 - 3 * p2 + p3), 6 * (p0 - 2 * p1 + p2), 3 * (p1 - p0), t);
    for (int i = 0; i < n; ++i) {
      double u = 1 - t[i], tt = t[i];
      double b0 = u * u * u, b1 = 3 * u * u * tt, b2 = 3 * u * tt * tt, b3 = tt * tt * tt;
      add({b0 * from.x + b1 * c1.x + b2 * c2.x + b3 * e.x,
           b0 * from.y + b1 * c1.y + b2 * c2.y + b3 * e.y});
    }
  }
}

}  // namespace

// The box encloses the curves themselves rather than their control points, and takes no account of
// stroke width. A path without segments gives no box.
std::optional<display::Rect> pathBounds(const display::Path& path) {
  std::optional<display::Rect> box;
  auto add = [&](Point p) { box = display::unite(box, display::Rect{p.x, p.y, p.x, p.y}); };
  display::forEachSegment(path, [&](const display::PathSegment& s) {
    add(s.to);
    if (s.verb == PathVerb::Quad) addQuadExtrema(s.from, s.points[0], s.points[1], add);
    if (s.verb == PathVerb::Cubic)
      addCubicExtrema(s.from, s.points[0], s.points[1], s.points[2], add);
  });
  return box;
}

void transformPath(display::Path& path, const display::Matrix& m) {
  // Moving the control points is enough: an affine map of a Bezier curve is the curve of the
  // mapped points. Arcs are already cubics, so there are no radii to adjust.
  for (Point& p : path.points) p = m.apply(p);
}

}  // namespace dressup::pack

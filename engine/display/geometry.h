#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace dressup::display {

struct Point {
  double x = 0;
  double y = 0;
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
  friend bool operator==(const Point&, const Point&) = default;
};

// Axis-aligned box; x0 <= x1 and y0 <= y1. "No box" is std::nullopt, never an inverted Rect.
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  Rect united(const Rect& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  // Strict: boxes that only touch at an edge do not overlap.
  bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool isFinite() const {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline std::optional<Rect> unite(const std::optional<Rect>& a, const std::optional<Rect>& b) {
  if (!a) return b;
  if (!b) return a;
  return a->united(*b);
}

// 2x3 affine matrix, cairo's layout: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0.
struct Matrix {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

  static Matrix translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static Matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

  Point apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
  // (a * b) applies b first, then a: parent.concat(child) maps child space to the parent's parent.
  Matrix operator*(const Matrix& b) const {
    Matrix m;
    m.xx = xx * b.xx + xy * b.yx;
    m.yx = yx * b.xx + yy * b.yx;
    m.xy = xx * b.xy + xy * b.yy;
    m.yy = yx * b.xy + yy * b.yy;
    m.x0 = xx * b.x0 + xy * b.y0 + x0;
    m.y0 = yx * b.x0 + yy * b.y0 + y0;
    return m;
  }
  double determinant() const { return xx * yy - xy * yx; }
  std::optional<Matrix> inverted() const {
    double d = determinant();
    if (d == 0 || !std::isfinite(d)) return std::nullopt;
    Matrix m{yy / d, -yx / d, -xy / d, xx / d, 0, 0};
    m.x0 = -(m.xx * x0 + m.xy * y0);
    m.y0 = -(m.yx * x0 + m.yy * y0);
    return m;
  }
  Rect applyToRect(const Rect& r) const {
    Point a = apply({r.x0, r.y0}), b = apply({r.x1, r.y0}), c = apply({r.x0, r.y1}),
          d = apply({r.x1, r.y1});
    return {std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}),
            std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y})};
  }
  bool isFinite() const {
    return std::isfinite(xx) && std::isfinite(yx) && std::isfinite(xy) && std::isfinite(yy) &&
           std::isfinite(x0) && std::isfinite(y0);
  }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// Straight (not premultiplied) 8-bit colour.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Per channel: value * multiplier + offset, clamped to 0..255. Offsets are in 0..255 units.
struct ColorTransform {
  double rm = 1, gm = 1, bm = 1, am = 1;
  double ro = 0, go = 0, bo = 0, ao = 0;

  bool isIdentity() const { return *this == ColorTransform{}; }
  // The transform of a child drawn inside a parent: the child's applies first.
  ColorTransform concat(const ColorTransform& parent) const {
    ColorTransform c;
    c.rm = rm * parent.rm;
    c.gm = gm * parent.gm;
    c.bm = bm * parent.bm;
    c.am = am * parent.am;
    c.ro = ro * parent.rm + parent.ro;
    c.go = go * parent.gm + parent.go;
    c.bo = bo * parent.bm + parent.bo;
    c.ao = ao * parent.am + parent.ao;
    return c;
  }
  Rgba apply(Rgba c) const {
    auto ch = [](double v, double m, double o) {
      double x = std::round(v * m + o);
      return static_cast<uint8_t>(std::clamp(x, 0.0, 255.0));
    };
    return {ch(c.r, rm, ro), ch(c.g, gm, go), ch(c.b, bm, bo), ch(c.a, am, ao)};
  }
  bool isFinite() const {
    for (double v : {rm, gm, bm, am, ro, go, bo, ao}) {
      if (!std::isfinite(v)) return false;
    }
    return true;
  }
  friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
};

}  // namespace dressup::display

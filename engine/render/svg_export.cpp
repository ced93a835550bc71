/*
 * Turns a stage into one SVG string: `exportSvg` walks the collected draw items, opens a group
 * with each item's matrix, and has `Writer` add a path for each of its shapes. The small writers
 * all append to the shared `out`, so a method that needs its text separately moves the document
 * aside and puts it back. A gradient is defined just before the path that refers to it, under an
 * id counted across the whole document. Colour transforms are applied as colours are written, so
 * the SVG needs no filters.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/render/draw_list.h"
#include "engine/render/look_painter.h"
#include "engine/render/renderer.h"

namespace dressup::render {
namespace {

using display::Paint;
using display::PaintKind;
using display::PathVerb;
using display::Point;

struct Writer {
  std::string out;
  int gradients = 0;

  // Rounding noise such as 6e-17 from a rotation, and negative zero, come out as a plain 0.
  void number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", std::abs(v) < 1e-9 ? 0.0 : v);
    out += buf;
  }
  void point(Point p) {
    number(p.x);
    out += ' ';
    number(p.y);
  }
  void attr(const char* name, double v) {
    out += ' ';
    out += name;
    out += "=\"";
    number(v);
    out += '"';
  }
  void matrix(const display::Matrix& m) {
    out += "matrix(";
    // SVG lists a matrix column by column, the translation last.
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) {
      number(v);
      out += ' ';
    }
    // Overwrites the space left by the last number.
    out.back() = ')';
  }
  void color(const char* name, display::Rgba c) {
    char buf[80];
    std::snprintf(buf, sizeof buf, " %s=\"#%02x%02x%02x\"", name, c.r, c.g, c.b);
    out += buf;
    // Opacity defaults to 1, so only translucent colours carry it: alpha 128 on `fill` adds
    // fill-opacity="0.502".
    if (c.a != 255) {
      std::string opacity = name == std::string_view("stop-color") ? "stop" : name;
      std::snprintf(buf, sizeof buf, " %s-opacity=\"%.4g\"", opacity.c_str(), c.a / 255.0);
      out += buf;
    }
  }

  // The path data, read as the renderer reads it; none at all for non-finite points.
  bool pathData(const display::Path& path, std::string& d) {
    if (!path.isFinite()) return false;
    // `point` can only append to `out`, so the document waits in `saved` while the path is built.
    std::string saved = std::move(out);
    out.clear();
    display::forEachSegment(path, [this](const display::PathSegment& s) {
      switch (s.verb) {
        case PathVerb::Move:
          out += 'M';
          break;
        case PathVerb::Line:
          out += 'L';
          break;
        case PathVerb::Quad:
          out += 'Q';
          break;
        case PathVerb::Cubic:
          out += 'C';
          break;
        case PathVerb::Close:
          out += 'Z';
          return;
      }
      for (size_t i = 0; i < display::pointsOf(s.verb); ++i) {
        if (i) out += ' ';
        point(s.points[i]);
      }
    });
    d = std::move(out);
    out = std::move(saved);
    return true;
  }

  // Writes the gradient definition if the paint needs one; returns the attribute value.
  std::string paint(const char* name, const Paint& paint, const display::ColorTransform& ct) {
    // An explicit "none" is needed because SVG fills a path black when the attribute is absent.
    if (paint.kind == PaintKind::None || (paint.kind != PaintKind::Solid && paint.stops.empty()))
      return std::string(" ") + name + "=\"none\"";
    auto solid = [&](display::Rgba c) {
      std::string saved = std::move(out);
      out.clear();
      color(name, ct.apply(c));
      // After the swap `out` is the document again and `saved` holds the attribute.
      std::swap(saved, out);
      return saved;
    };
    if (paint.kind == PaintKind::Solid) return solid(paint.color);
    if (paintsLastStopOnly(paint)) return solid(paint.stops.back().color);
    std::string id = "g" + std::to_string(++gradients);
    bool linear = paint.kind == PaintKind::Linear;
    out += linear ? "<linearGradient" : "<radialGradient";
    out += " id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\"";
    if (linear) {
      attr("x1", paint.p0.x), attr("y1", paint.p0.y), attr("x2", paint.p1.x),
          attr("y2", paint.p1.y);
    } else {
      // `p0` and `r0` give the starting (focal) circle, `p1` and `r1` the outer one; SVG does not
      // allow a negative radius.
      attr("fx", paint.p0.x), attr("fy", paint.p0.y), attr("cx", paint.p1.x),
          attr("cy", paint.p1.y), attr("r", std::max(0.0, paint.r1));
      if (paint.r0 > 0) attr("fr", paint.r0);
    }
    if (paint.gradientMatrix != display::Matrix{}) {
      out += " gradientTransform=\"";
      matrix(paint.gradientMatrix);
      out += '"';
    }
    if (paint.spread == display::Spread::Reflect) out += " spreadMethod=\"reflect\"";
    if (paint.spread == display::Spread::Repeat) out += " spreadMethod=\"repeat\"";
    out += '>';
    double last = 0;
    for (const auto& stop : paint.stops) {
      // Each offset is worked out with the previous one at hand, starting from 0.
      last = stopOffset(stop, last);
      out += "<stop";
      attr("offset", last);
      color("stop-color", ct.apply(stop.color));
      out += "/>";
    }
    out += linear ? "</linearGradient>\n" : "</radialGradient>\n";
    return std::string(" ") + name + "=\"url(#" + id + ")\"";
  }

  void shape(const display::Shape& s, const display::ColorTransform& ct) {
    std::string d;
    // Checked before any paint, so a skipped shape leaves no unused gradient behind.
    if (!pathData(s.path, d) || d.empty()) return;
    // Both paints are resolved before the path tag opens, since `paint` may append a gradient
    // definition to `out`.
    std::string fill = paint("fill", s.fill, ct);
    std::string stroke;
    const bool stroked = s.drawsStroke();
    if (stroked) stroke = paint("stroke", s.stroke->paint, ct);
    out += "<path d=\"" + d + "\"" + fill;
    if (s.fillRule == display::FillRule::EvenOdd) out += " fill-rule=\"evenodd\"";
    if (stroked) {
      const auto& st = *s.stroke;
      out += stroke;
      attr("stroke-width", st.width);
      // Indexed by enum value, so the order must match `LineCap` and `LineJoin`.
      static const char* caps[] = {"butt", "round", "square"};
      static const char* joins[] = {"miter", "round", "bevel"};
      if (st.cap != display::LineCap::Butt)
        out += std::string(" stroke-linecap=\"") + caps[static_cast<int>(st.cap)] + '"';
      if (st.join != display::LineJoin::Miter)
        out += std::string(" stroke-linejoin=\"") + joins[static_cast<int>(st.join)] + '"';
      // 4 is SVG's default limit.
      if (st.join == display::LineJoin::Miter && st.miterLimit != 4)
        attr("stroke-miterlimit", drawnMiterLimit(st));
    }
    out += "/>\n";
  }
};

}  // namespace

std::string exportSvg(display::Stage& stage, int width, int height) {
  Writer w;
  width = std::max(width, 0);
  height = std::max(height, 0);
  w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
  w.out += " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" viewBox=\"0 0 " + std::to_string(width) + ' ' + std::to_string(height) + "\">\n";
  w.out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (const DrawItem& item : collectDrawItems(stage.root(), true)) {
    w.out += "<g transform=\"";
    // Shapes keep their own coordinates; the group's matrix scales stroke widths and gradients
    // along with them.
    w.matrix(item.matrix);
    w.out += "\">\n";
    for (const auto& s : item.look->shapes) w.shape(s, item.color);
    w.out += "</g>\n";
  }
  w.out += "</svg>\n";
  return w.out;
}

}  // namespace dressup::render

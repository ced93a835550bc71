/*
 * Turns the paint asked for by a fill or stroke into a display paint for one shape.
 * Paints::resolve handles plain colours itself; for a gradient, gradient() merges the element with
 * those it names by href into a GradientDef, kept by id, and gradientPaint fits that to the
 * shape's box, matrix and opacity. The kept definition therefore holds nothing that belongs to a
 * single shape. Art that cannot be understood throws through fail, while a default Paint stands
 * for painting nothing.
 */
#include "tools/pack/svg_paint.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "tools/pack/svg_values.h"

namespace dressup::pack::svg {

using display::Matrix;
using display::Rect;
using display::Rgba;

namespace {

display::Paint solid(Rgba c, double alpha) {
  display::Paint p;
  p.kind = display::PaintKind::Solid;
  p.color = withAlpha(c, alpha);
  return p;
}

display::GradientStop readStop(const Document& d, pugi::xml_node stop, double previous) {
  std::string offset = stop.attribute("offset").as_string("0");
  std::string color = stop.attribute("stop-color").as_string("black");
  std::string opacity = stop.attribute("stop-opacity").as_string("1");
  // Style declarations are read after the attributes and replace them, as CSS ranks them; within
  // one style the last declaration wins.
  if (pugi::xml_attribute style = stop.attribute("style"))
    for (auto& [name, value] : parseStyleDeclarations(style.value())) {
      if (name == "stop-color") color = value;
      if (name == "stop-opacity") opacity = value;
    }
  auto o = parseNumberOrPercent(offset);
  if (!o.value) fail(d.at(stop), "offset: " + o.error);
  // A stop is read without the style of any shape, and the gradient is kept for all shapes that
  // use it, so there is no single current colour to put in.
  if (lowerCase(trim(color)) == "currentcolor")
    fail(d.at(stop), "currentColor is not supported in a gradient stop");
  auto c = parseColor(color);
  if (!c.value) fail(d.at(stop), "stop-color: " + c.error);
  display::GradientStop out;
  // Offsets never go back: a stop before its predecessor sits on it.
  out.offset = std::max(previous, std::clamp(o.value->value, 0.0, 1.0));
  out.color = withAlpha(*c.value, parseOpacity(opacity, d.at(stop)));
  return out;
}

}  // namespace

Paints::Paints(const Definitions& definitions) : definitions_(definitions) {}

namespace {

// A gradient on a shape: its geometry in user space, stops faded by `alpha`; one stop, or a
// gradient of no length or radius, paints its last stop's colour.
display::Paint gradientPaint(const Document& d, const GradientDef& g, const std::string& id,
                             double alpha, const std::optional<Rect>& box, const Matrix& ctm,
                             const SourceLoc& where) {
  display::Paint p;
  if (g.stops.empty()) return p;
  auto last = [&] { return solid(g.stops.back().color, alpha); };
  // Decided before the box is looked at, so a gradient of one stop paints even a shape without
  // area.
  if (g.stops.size() == 1) return last();

  Matrix units;
  if (!g.userSpace) {
    // Bounding-box units on a shape without area paint nothing, as in a browser.
    if (!box || box->width() <= 0 || box->height() <= 0) return p;
    // Maps the unit square onto the box. For a box from (10, 20) to (110, 70) this is {100, 0, 0,
    // 50, 10, 20}, which takes (0.5, 0.5) to (60, 45).
    units = {box->width(), 0, 0, box->height(), box->x0, box->y0};
  }
  // Percentages arrive as fractions. In user space they are taken of the viewport; in box units
  // they are fractions of 1, because `units` does the scaling.
  double vw = g.userSpace ? d.viewportWidth : 1, vh = g.userSpace ? d.viewportHeight : 1;
  // A radius belongs to neither axis, so its percentage is taken of the viewport's diagonal over
  // the square root of 2: 800 by 600 gives about 707.1, and r = 50% about 353.6.
  double vr = g.userSpace ? std::sqrt((vw * vw + vh * vh) / 2) : 1;
  auto X = [&](NumberOrPercent v) { return v.percent ? v.value * vw : v.value; };
  auto Y = [&](NumberOrPercent v) { return v.percent ? v.value * vh : v.value; };
  auto R = [&](NumberOrPercent v) { return v.percent ? v.value * vr : v.value; };

  if (g.radial) {
    p.kind = display::PaintKind::Radial;
    p.p1 = {X(g.cx), Y(g.cy)};
    // The focal point falls back to the centre for each coordinate on its own, so fx may be given
    // without fy.
    p.p0 = {g.fx ? X(*g.fx) : p.p1.x, g.fy ? Y(*g.fy) : p.p1.y};
    p.r1 = R(g.r);
    p.r0 = R(g.fr);
    if (p.r1 < 0 || p.r0 < 0) fail(where, "gradient " + inQuotes(id) + " has a negative radius");
    if (p.r1 == 0) return last();
  } else {
    p.kind = display::PaintKind::Linear;
    p.p0 = {X(g.x1), Y(g.y1)};
    p.p1 = {X(g.x2), Y(g.y2)};
    // Without a length there is no direction for the colours to run in, so the shape gets the
    // colour of the last stop.
    if (p.p0 == p.p1) return last();
  }
  // Applied from right to left: gradientTransform inside the gradient's own units, then those
  // units to user space, then the shape's matrix.
  p.gradientMatrix = ctm * units * g.transform;
  // A matrix that flattens the plane cannot be undone to find the gradient position of a point, so
  // nothing is painted.
  if (!p.gradientMatrix.inverted()) return {};
  p.spread = g.spread;
  p.stops = g.stops;
  // Fades the copies in `p`; `g` is shared by every use of the gradient and must keep its own
  // opacities.
  for (auto& stop : p.stops) stop.color = withAlpha(stop.color, alpha);
  return p;
}

}  // namespace

display::Paint Paints::resolve(const Document& d, const PaintSpec& spec, const Style& s,
                               double alpha, const std::optional<Rect>& box, const Matrix& ctm,
                               const SourceLoc& where) {
  switch (spec.source) {
    case PaintSource::None:
      return {};
    case PaintSource::Color:
      return solid(spec.color, alpha);
    case PaintSource::CurrentColor:
      return solid(s.color, alpha);
    case PaintSource::Url:
      break;
  }
  const Definition* found = definitions_.find(spec.ref);
  // The fallback covers only an id that nothing has. An id that names a symbol fails below,
  // fallback or not.
  if (!found && spec.fallback) {
    // "url(#id) fallback": the fallback paints when the gradient is not there.
    PaintSpec fallback{*spec.fallback, spec.fallbackColor, {}, {}, {}};
    // The new spec has no fallback of its own, so this goes one call deeper at most.
    return resolve(d, fallback, s, alpha, box, ctm, where);
  }
  if (!found) fail(where, "unknown gradient " + inQuotes("#" + spec.ref));
  if (found->kind != Definition::Kind::Gradient)
    fail(where, inQuotes("#" + spec.ref) + " is a symbol, not a gradient");
  return gradientPaint(d, gradient(spec.ref), spec.ref, alpha, box, ctm, where);
}

namespace {

using Chain = std::vector<const Definition*>;

// The element first, then what it names by href, and so on.
Chain hrefChain(const Definitions& definitions, const std::string& id) {
  Chain chain;
  // Seeded with the starting id, so a gradient that names itself fails at the first step. For a ->
  // b -> a, b is added and the second a is refused.
  std::set<std::string> seen{id};
  // The id must exist, or at() throws; resolve has looked it up before it comes here.
  const Definition* def = &definitions.at(id);
  chain.push_back(def);
  while (pugi::xml_attribute href = hrefOf(def->node)) {
    std::string_view ref = href.value();
    SourceLoc where = def->doc->at(def->node);
    if (!ref.starts_with("#")) fail(where, "href " + inQuotes(ref) + " must name a gradient (#id)");
    std::string next(ref.substr(1));
    const Definition* named = definitions.find(next);
    if (!named) fail(where, "unknown gradient " + inQuotes(ref));
    if (named->kind != Definition::Kind::Gradient)
      fail(where, inQuotes(ref) + " is a symbol, not a gradient");
    if (!seen.insert(next).second) fail(where, "gradient href chain " + inQuotes(ref) + " loops");
    def = named;
    chain.push_back(def);
  }
  return chain;
}

// An attribute comes from the first element of the chain that has it; the geometry only from
// gradients of the same kind.
struct ChainAttributes {
  // Held by reference, so the chain must outlive this object.
  const Chain& chain;
  bool radial;

  // The definition comes back with the attribute, so that an error is reported where the value was
  // written, perhaps in another file.
  std::pair<pugi::xml_attribute, const Definition*> find(const char* attr, bool geometric) const {
    for (const Definition* c : chain) {
      // An element of the other kind is skipped but does not end the search: a linear gradient
      // that names a radial one that names a linear one can still take x1 from the last.
      if (geometric && (localName(c->node) == "radialGradient") != radial) continue;
      if (pugi::xml_attribute a = c->node.attribute(attr)) return {a, c};
    }
    return {};
  }

  // When no element has the attribute, `target` is left alone, so the defaults are whatever
  // GradientDef starts with.
  bool number(const char* attr, NumberOrPercent& target) const {
    auto [a, c] = find(attr, true);
    if (!a) return false;
    auto v = parseNumberOrPercent(a.value());
    if (!v.value) fail(c->doc->at(c->node), std::string(attr) + ": " + v.error);
    target = *v.value;
    return true;
  }
};

void readGradientSpace(const ChainAttributes& attributes, GradientDef& g) {
  // Units, transform and spread mean the same for both kinds, so they may come from any element of
  // the chain.
  if (auto [a, c] = attributes.find("gradientUnits", false); a) {
    std::string_view v = a.value();
    if (v != "userSpaceOnUse" && v != "objectBoundingBox")
      fail(c->doc->at(c->node), "bad gradientUnits " + inQuotes(v));
    g.userSpace = v == "userSpaceOnUse";
  }
  if (auto [a, c] = attributes.find("gradientTransform", false); a) {
    auto m = parseTransform(a.value());
    if (!m.value) fail(c->doc->at(c->node), "gradientTransform: " + m.error);
    g.transform = *m.value;
  }
  if (auto [a, c] = attributes.find("spreadMethod", false); a) {
    std::string_view v = a.value();
    if (v == "pad")
      g.spread = display::Spread::Pad;
    else if (v == "reflect")
      g.spread = display::Spread::Reflect;
    else if (v == "repeat")
      g.spread = display::Spread::Repeat;
    else
      fail(c->doc->at(c->node), "bad spreadMethod " + inQuotes(v));
  }
}

void readGradientGeometry(const ChainAttributes& attributes, GradientDef& g) {
  if (g.radial) {
    attributes.number("cx", g.cx);
    attributes.number("cy", g.cy);
    attributes.number("r", g.r);
    attributes.number("fr", g.fr);
    NumberOrPercent f;
    // Set only when given: an empty fx or fy is how gradientPaint knows to use the centre.
    if (attributes.number("fx", f)) g.fx = f;
    if (attributes.number("fy", f)) g.fy = f;
  } else {
    attributes.number("x1", g.x1);
    attributes.number("y1", g.y1);
    attributes.number("x2", g.x2);
    attributes.number("y2", g.y2);
  }
}

// The stops of the first element of the chain that has any.
void readGradientStops(const Chain& chain, GradientDef& g) {
  // Stop lists are never mixed: the first element with a <stop> supplies all of them, and those
  // further along are ignored.
  for (const Definition* c : chain) {
    bool any = false;
    double previous = 0;
    for (pugi::xml_node stop : c->node.children()) {
      if (localName(stop) != "stop") continue;
      any = true;
      g.stops.push_back(readStop(*c->doc, stop, previous));
      // Hands the offset on as the lower bound for the next stop: 0.2, 0.7, 0.5 become 0.2, 0.7,
      // 0.7.
      previous = g.stops.back().offset;
    }
    if (any) break;
  }
}

}  // namespace

const GradientDef& Paints::gradient(const std::string& id) {
  // Looked up first, so the chain is followed and checked once per id, however many shapes use the
  // gradient.
  auto cached = gradients_.find(id);
  if (cached != gradients_.end()) return cached->second;
  const Chain chain = hrefChain(definitions_, id);
  GradientDef g;
  // The element asked for decides the kind, whatever its href names. This must be set before the
  // geometry is read, since it selects which attributes count.
  g.radial = localName(chain[0]->node) == "radialGradient";
  const ChainAttributes attributes{chain, g.radial};
  readGradientSpace(attributes, g);
  readGradientGeometry(attributes, g);
  readGradientStops(chain, g);
  return gradients_.emplace(id, std::move(g)).first->second;
}

}  // namespace dressup::pack::svg

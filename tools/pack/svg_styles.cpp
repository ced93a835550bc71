/*
 * Computes the style of an element from its parent's style and its own declarations. computeStyle
 * starts with a copy of the parent, maps each property name to a Prop and lets applyProperty
 * change the matching field, with strokes and text handed to helpers of their own. Presentation
 * attributes are applied first and the style attribute after them, so the latter wins. Values that
 * can't be parsed, and effects the package has no means to show, end the run through fail with the
 * element's place.
 */
#include "tools/pack/svg_styles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <unordered_map>

#include "tools/pack/svg_values.h"

namespace dressup::pack::svg {

using display::Rgba;

std::string lowerCase(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes beyond ASCII have where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Out-of-range numbers are clamped rather than refused: 1.5 counts as 1 and -0.2 as 0. Only text
// that is no number or percentage fails.
double parseOpacity(std::string_view value, const SourceLoc& where) {
  auto v = parseNumberOrPercent(value);
  if (!v.value) fail(where, "bad opacity " + inQuotes(value));
  return std::clamp(v.value->value, 0.0, 1.0);
}

// Rounds to the nearest step: 255 at factor 0.5 is 127.5 and becomes 128. The clamp keeps the
// result within what uint8_t can hold.
Rgba withAlpha(Rgba c, double factor) {
  c.a = static_cast<uint8_t>(std::lround(std::clamp(c.a * factor, 0.0, 255.0)));
  return c;
}

namespace {

// The last two differ in effect: Unsupported fails unless its value switches the effect off, while
// Ignored is passed over in silence.
enum class Prop : uint8_t {
  Fill,
  Stroke,
  FillOpacity,
  StrokeOpacity,
  Opacity,
  FillRule,
  StrokeWidth,
  StrokeLinecap,
  StrokeLinejoin,
  StrokeMiterlimit,
  PaintOrder,
  Color,
  Visibility,
  Display,
  FontFamily,
  FontSize,
  FontWeight,
  TextAnchor,
  XmlSpace,
  Unsupported,
  Ignored
};

// Names missing from the table, such as geometry attributes, come back as Ignored, so a misspelt
// property raises no error. The views used as keys point to literals, which live as long as the
// static table.
Prop propertyOf(std::string_view name) {
  static const std::unordered_map<std::string_view, Prop> table = {
      {"fill", Prop::Fill},
      {"stroke", Prop::Stroke},
      {"fill-opacity", Prop::FillOpacity},
      {"stroke-opacity", Prop::StrokeOpacity},
      {"opacity", Prop::Opacity},
      {"fill-rule", Prop::FillRule},
      {"stroke-width", Prop::StrokeWidth},
      {"stroke-linecap", Prop::StrokeLinecap},
      {"stroke-linejoin", Prop::StrokeLinejoin},
      {"stroke-miterlimit", Prop::StrokeMiterlimit},
      {"paint-order", Prop::PaintOrder},
      {"color", Prop::Color},
      {"visibility", Prop::Visibility},
      {"display", Prop::Display},
      {"font-family", Prop::FontFamily},
      {"font-size", Prop::FontSize},
      {"font-weight", Prop::FontWeight},
      {"text-anchor", Prop::TextAnchor},
      {"xml:space", Prop::XmlSpace},
      // Effects the package cannot carry: refused unless switched off, so that the art never
      // looks different in the game from what the artist saw.
      {"clip-path", Prop::Unsupported},
      {"mask", Prop::Unsupported},
      {"filter", Prop::Unsupported},
      {"stroke-dasharray", Prop::Unsupported},
      {"marker", Prop::Unsupported},
      {"marker-start", Prop::Unsupported},
      {"marker-mid", Prop::Unsupported},
      {"marker-end", Prop::Unsupported},
      {"mix-blend-mode", Prop::Unsupported},
      {"letter-spacing", Prop::Unsupported},
      {"word-spacing", Prop::Unsupported},
      {"dominant-baseline", Prop::Unsupported},
      {"alignment-baseline", Prop::Unsupported},
      {"baseline-shift", Prop::Unsupported},
      {"writing-mode", Prop::Unsupported},
  };
  auto it = table.find(name);
  return it == table.end() ? Prop::Ignored : it->second;
}

// One list of harmless values serves all the unsupported properties, whichever of them a value
// belongs to. The comparison is exact, so case matters.
bool switchedOff(std::string_view v) {
  return v == "none" || v == "normal" || v == "auto" || v == "0" || v == "initial" ||
         v == "baseline" || v == "alphabetic" || v == "horizontal-tb" || v == "lr-tb" ||
         v == "lr" || v == "inherit";
}

// Keywords are compared in lower case, but the reference is cut from the original text, because
// ids are case-sensitive. From url('#Glow') red comes '#Glow' between the brackets, #Glow without
// quotes, then the ref Glow, with the colour red as fallback.
PaintSpec parsePaint(std::string_view value, const SourceLoc& where) {
  std::string v = lowerCase(trim(value));
  PaintSpec p;
  // Relies on a default PaintSpec meaning no paint.
  if (v == "none") return p;
  // Kept as a keyword and not turned into a colour here, since `color` may be declared after the
  // fill or stroke on the same element.
  if (v == "currentcolor") return {PaintSource::CurrentColor, {}, {}, {}, {}};
  if (v.starts_with("url(")) {
    std::string_view t = trim(value);
    size_t close = t.find(')');
    if (close == std::string_view::npos) fail(where, "bad paint " + inQuotes(t));
    std::string_view ref = trim(t.substr(4, close - 4));
    if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\''))
      ref = ref.substr(1, ref.size() - 2);
    // Only references within the art are accepted, so a URL that leads to another file fails here.
    if (!ref.starts_with("#"))
      fail(where, "paint " + inQuotes(t) + " must name a gradient of the art (url(#id))");
    p.source = PaintSource::Url;
    p.ref = std::string(ref.substr(1));
    std::string_view rest = trim(t.substr(close + 1));
    if (!rest.empty()) {
      std::string r = lowerCase(rest);
      if (r == "none") {
        p.fallback = PaintSource::None;
      } else if (r == "currentcolor") {
        p.fallback = PaintSource::CurrentColor;
      } else {
        auto c = parseColor(rest);
        if (!c.value) fail(where, c.error);
        p.fallback = PaintSource::Color;
        p.fallbackColor = *c.value;
      }
    }
    return p;
  }
  auto c = parseColor(value);
  if (!c.value) fail(where, c.error);
  return {PaintSource::Color, *c.value, {}, {}, {}};
}

// Returns the position in `allowed`, which some callers cast straight to an enum. Their lists must
// therefore keep the order of the enum's values. An unknown word ends in fail, which does not
// return.
size_t keywordIndex(std::string_view value, std::initializer_list<std::string_view> allowed,
                    std::string_view name, const SourceLoc& where) {
  size_t i = 0;
  for (auto a : allowed) {
    if (value == a) return i;
    ++i;
  }
  fail(where, "bad " + std::string(name) + " " + inQuotes(value));
}

Rgba colorValue(std::string_view value, const SourceLoc& where) {
  auto c = parseColor(value);
  if (!c.value) fail(where, c.error);
  return *c.value;
}

double parseStrokeWidth(std::string_view value, const SourceLoc& where) {
  auto w = parseLength(value);
  if (!w.value) fail(where, "stroke-width: " + w.error);
  if (*w.value < 0) fail(where, "stroke-width must not be negative");
  return *w.value;
}

// Takes exactly one number, and at least 1: the ratio of miter length to stroke width can't be
// smaller.
double parseMiterLimit(std::string_view value, const SourceLoc& where) {
  auto m = parseNumberList(value);
  if (!m.value || m.value->size() != 1 || (*m.value)[0] < 1)
    fail(where, "bad stroke-miterlimit " + inQuotes(value));
  return (*m.value)[0];
}

std::vector<std::string> parseFontFamilies(std::string_view value) {
  std::vector<std::string> families;
  size_t i = 0;
  // The bound includes value.size(), so an empty rest after a trailing comma is still visited and
  // then dropped as an empty name. The step past the last piece sets i to size + 1 and ends the
  // loop.
  while (i <= value.size()) {
    size_t j = value.find(',', i);
    if (j == std::string_view::npos) j = value.size();
    std::string_view f = trim(value.substr(i, j - i));
    if (f.size() >= 2 && (f.front() == '"' || f.front() == '\'')) f = f.substr(1, f.size() - 2);
    if (!f.empty()) families.emplace_back(f);
    i = j + 1;
  }
  return families;
}

// Relative sizes refer to the parent: with a parent size of 20, both 1.5em and 150% give 30. A
// percentage is parsed to a fraction, so it needs no division here.
double parseFontSize(std::string_view value, double parentSize, const SourceLoc& where) {
  std::string v = lowerCase(value);
  double size;
  if (v.ends_with("em")) {
    auto n = parseNumberList(std::string_view(v).substr(0, v.size() - 2));
    if (!n.value || n.value->size() != 1) fail(where, "bad font-size " + inQuotes(value));
    size = parentSize * (*n.value)[0];
  } else if (v.ends_with("%")) {
    auto n = parseNumberOrPercent(v);
    if (!n.value) fail(where, "bad font-size " + inQuotes(value));
    size = parentSize * n.value->value;
  } else {
    auto n = parseLength(v);
    if (!n.value) fail(where, "font-size: " + n.error);
    size = *n.value;
  }
  if (size < 0) fail(where, "font-size must not be negative");
  return size;
}

int parseFontWeight(std::string_view value, int parentWeight, const SourceLoc& where) {
  if (value == "normal") return 400;
  if (value == "bold") return 700;
  // Relative weights move in steps that depend on the parent's weight: bolder makes 400 into 700
  // and 700 into 900, lighter makes 700 into 400 and 400 into 100.
  if (value == "bolder") return parentWeight < 350 ? 400 : parentWeight < 550 ? 700 : 900;
  if (value == "lighter") return parentWeight < 550 ? 100 : parentWeight < 750 ? 400 : 700;
  auto n = parseNumberList(value);
  if (!n.value || n.value->size() != 1 || (*n.value)[0] < 1 || (*n.value)[0] > 1000)
    fail(where, "bad font-weight " + inQuotes(value));
  // Fractions are cut off, so 450.5 becomes 450.
  return static_cast<int>((*n.value)[0]);
}

void applyStrokeProperty(Style& s, Prop prop, std::string_view name, std::string_view value,
                         const SourceLoc& where) {
  auto keyword = [&](std::initializer_list<std::string_view> allowed) {
    return keywordIndex(value, allowed, name, where);
  };
  switch (prop) {
    case Prop::StrokeWidth:
      s.strokeWidth = parseStrokeWidth(value, where);
      break;
    case Prop::StrokeLinecap:
      // The keyword's position becomes the enum value, so this list must follow the order of
      // display::LineCap; the same holds for the joins below and the anchors in applyTextProperty.
      s.cap = static_cast<display::LineCap>(keyword({"butt", "round", "square"}));
      break;
    case Prop::StrokeLinejoin:
      s.join = static_cast<display::LineJoin>(keyword({"miter", "round", "bevel"}));
      break;
    case Prop::StrokeMiterlimit:
      s.miterLimit = parseMiterLimit(value, where);
      break;
    case Prop::PaintOrder: {
      size_t f = value.find("fill"), st = value.find("stroke");
      // Only the order of stroke and fill counts. "stroke" alone puts the stroke first, since the
      // unnamed parts follow; "fill stroke" and "normal" do not.
      s.strokeFirst = st != std::string_view::npos && (f == std::string_view::npos || st < f);
      break;
    }
    default:
      break;
  }
}

void applyTextProperty(Style& s, Prop prop, std::string_view name, std::string_view value,
                       const Style& parent, const SourceLoc& where) {
  auto keyword = [&](std::initializer_list<std::string_view> allowed) {
    return keywordIndex(value, allowed, name, where);
  };
  switch (prop) {
    case Prop::FontFamily:
      s.fontFamilies = parseFontFamilies(value);
      break;
    case Prop::FontSize:
      // Measured against the parent and not against s, so a size given both as an attribute and in
      // the style attribute is not scaled twice.
      s.fontSize = parseFontSize(value, parent.fontSize, where);
      break;
    case Prop::FontWeight:
      s.fontWeight = parseFontWeight(value, parent.fontWeight, where);
      break;
    case Prop::TextAnchor:
      s.anchor = static_cast<Anchor>(keyword({"start", "middle", "end"}));
      break;
    case Prop::XmlSpace:
      s.preserveSpace = value == "preserve";
      break;
    default:
      break;
  }
}

// Applies one declaration. `ownOpacity` collects this element's opacity, `hidden` its display.
void applyProperty(Style& s, Prop prop, std::string_view name, std::string_view raw,
                   const Style& parent, double& ownOpacity, bool& displayNone,
                   const SourceLoc& where) {
  std::string_view value = trim(raw);
  if (value == "inherit") return;
  auto keyword = [&](std::initializer_list<std::string_view> allowed) {
    return keywordIndex(value, allowed, name, where);
  };
  switch (prop) {
    case Prop::Fill:
      s.fill = parsePaint(value, where);
      break;
    case Prop::Stroke:
      s.stroke = parsePaint(value, where);
      break;
    case Prop::FillOpacity:
      s.fillOpacity = parseOpacity(value, where);
      break;
    case Prop::StrokeOpacity:
      s.strokeOpacity = parseOpacity(value, where);
      break;
    case Prop::Opacity:
      // Assigned rather than multiplied, so a later declaration replaces an earlier one; the
      // parent's share comes in once, at the end of computeStyle.
      ownOpacity = parseOpacity(value, where);
      break;
    case Prop::FillRule:
      s.fillRule = keyword({"nonzero", "evenodd"}) == 0 ? display::FillRule::NonZero
                                                        : display::FillRule::EvenOdd;
      break;
    case Prop::StrokeWidth:
    case Prop::StrokeLinecap:
    case Prop::StrokeLinejoin:
    case Prop::StrokeMiterlimit:
    case Prop::PaintOrder:
      applyStrokeProperty(s, prop, name, value, where);
      break;
    case Prop::Color:
      s.color = colorValue(value, where);
      break;
    case Prop::Visibility:
      // Both hidden and collapse make the element invisible.
      s.visible = keyword({"visible", "hidden", "collapse"}) == 0;
      break;
    case Prop::Display:
      // Reported beside the style, not in it, because display is not inherited: the caller drops
      // the whole subtree instead.
      displayNone = value == "none";
      break;
    case Prop::FontFamily:
    case Prop::FontSize:
    case Prop::FontWeight:
    case Prop::TextAnchor:
    case Prop::XmlSpace:
      applyTextProperty(s, prop, name, value, parent, where);
      break;
    case Prop::Unsupported:
      if (!switchedOff(value)) fail(where, std::string(name) + " is not supported in the art");
      break;
    case Prop::Ignored:
      break;
  }
}

}  // namespace

// `displayNone` is reset here, so the caller may pass a used variable. It speaks of this element
// alone and says nothing about the parents.
Style computeStyle(const Document& d, pugi::xml_node n, const Style& parent, bool& displayNone) {
  Style s = parent;
  double ownOpacity = 1;
  displayNone = false;
  SourceLoc where;
  // Finds the element's place at the first recognised property and keeps it for the others; an
  // empty file name marks it as not yet found. Elements without such properties skip the lookup.
  auto here = [&]() -> const SourceLoc& {
    if (where.file.empty()) where = d.at(n);
    return where;
  };
  for (pugi::xml_attribute a : n.attributes()) {
    std::string_view name = a.name();
    // Held back for the second pass, so that its declarations win wherever the attribute stands in
    // the tag.
    if (name == "style") continue;
    Prop p = propertyOf(name);
    if (p != Prop::Ignored)
      applyProperty(s, p, name, a.value(), parent, ownOpacity, displayNone, here());
  }
  if (pugi::xml_attribute style = n.attribute("style")) {
    for (auto& [name, value] : parseStyleDeclarations(style.value())) {
      Prop p = propertyOf(name);
      if (p != Prop::Ignored)
        applyProperty(s, p, name, value, parent, ownOpacity, displayNone, here());
    }
  }
  // Groups are flattened, so opacity has to travel down to the items as a product: 0.5 on a group
  // and 0.5 on a shape inside it give 0.25.
  s.opacity = parent.opacity * ownOpacity;
  return s;
}

}  // namespace dressup::pack::svg

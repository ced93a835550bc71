/*
 * Turns SVG documents into the symbols of a scene. Every source is loaded first and its symbol and
 * gradient ids go into one table, so references may point forwards or into another file. Each
 * symbol is then converted by a recursive walk that carries an inherited style and an accumulated
 * matrix and appends shapes and placements with that matrix already applied. Placements inside
 * buttons are expanded next, and placements in views are checked for cycles last. Problems are
 * thrown as PackError from any depth and become the result's error in one place.
 */
#include "tools/pack/svg_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include <pugixml.hpp>

#include "engine/content/limits.h"
#include "tools/pack/path_data.h"
#include "tools/pack/svg_values.h"
#include "tools/pack/text.h"

namespace dressup::pack {

using display::Matrix;
using display::Path;
using display::Point;
using display::Rect;
using display::Rgba;

namespace {

// ---------------------------------------------------------------------------------------------
// Documents and where things are in them.

struct Document {
  std::string name;
  std::string text;  // parsed in place: attribute values point into it
  // Offsets of the first character of each line, rising and starting with 0. The binary search in
  // lineAt depends on that order.
  std::vector<size_t> lineStarts;
  pugi::xml_document xml;
  double viewportWidth = 800, viewportHeight = 600;

  int lineAt(size_t offset) const {
    return static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) -
                            lineStarts.begin());
  }
  SourceLoc at(pugi::xml_node n) const {
    ptrdiff_t off = n.offset_debug();
    return {name, off >= 0 ? lineAt(static_cast<size_t>(off)) : 0};
  }
  // The line of a character inside an attribute's value (a multi-line path, say).
  SourceLoc at(pugi::xml_node n, pugi::xml_attribute a, size_t within) const {
    const char* v = a.value();
    // A missing attribute yields an empty string that lies outside the document's buffer. Its
    // address says nothing about a line, so the element's own position is used instead.
    if (v >= text.data() && v < text.data() + text.size())
      return {name, lineAt(static_cast<size_t>(v - text.data()) + within)};
    return at(n);
  }
};

// Never returns, so callers can use a parsed value right after the test that guards it.
[[noreturn]] void fail(const SourceLoc& where, const std::string& what) {
  throw PackError(where, what);
}

std::string inQuotes(std::string_view s) {
  return "'" + std::string(s) + "'";
}

// Element names without an "svg:" prefix; names of other namespaces (Inkscape's, say) come back
// empty so that they are passed over.
std::string_view localName(pugi::xml_node n) {
  std::string_view name = n.name();
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return name;
  if (name.substr(0, colon) == "svg") return name.substr(colon + 1);
  return {};
}

// The plain attribute wins when an element carries both spellings.
pugi::xml_attribute hrefOf(pugi::xml_node n) {
  pugi::xml_attribute a = n.attribute("href");
  return a ? a : n.attribute("xlink:href");
}

// Enforced while ids are registered, before any conversion, so the recursive walks that follow
// need no depth test of their own.
constexpr int kMaxNesting = 256;

// Limits the shapes of one button look after expansion. Nested placements multiply: twenty views
// that each place the next one twice turn a single shape into 2^20 = 1,048,576.
constexpr size_t kMaxInlinedItems = 1'000'000;
// What the reader holds in memory is bounded by what a package may carry: art beyond it could
// never load, and a hostile file (a megabyte of text outlines to gigabytes) stops here early.
constexpr uint64_t kMaxHeldPoints = content::kMaxTotalPoints;
constexpr size_t kMaxTextCharacters = 10'000;  // per <text>; the art's longest is a few dozen

// The loader refuses coordinates, matrix and colour entries beyond this; caught here with the
// art's line instead.
bool tooLarge(double v) {
  // Written as a negated comparison so that a NaN, which fails every comparison, also counts as
  // too large.
  return !(std::fabs(v) <= content::kMaxMagnitude);
}
bool tooLarge(const Matrix& m) {
  return tooLarge(m.xx) || tooLarge(m.yx) || tooLarge(m.xy) || tooLarge(m.yy) || tooLarge(m.x0) ||
         tooLarge(m.y0);
}
bool tooLarge(const display::Paint& p) {
  return tooLarge(p.p0.x) || tooLarge(p.p0.y) || tooLarge(p.p1.x) || tooLarge(p.p1.y) ||
         tooLarge(p.r0) || tooLarge(p.r1) || tooLarge(p.gradientMatrix);
}
bool tooLarge(const ShapeItem& s) {
  for (Point p : s.path.points)
    if (tooLarge(p.x) || tooLarge(p.y)) return true;
  return tooLarge(s.fill) || (s.stroke && (tooLarge(s.stroke->paint) || tooLarge(s.stroke->width)));
}

// ---------------------------------------------------------------------------------------------
// Styles: presentation attributes and the style attribute, inherited down the tree.

enum class PaintSource : uint8_t { None, Color, Url, CurrentColor };

// A paint as written, not yet resolved. A url stays an id because the gradient's geometry depends
// on the shape that uses it, and currentColor stays a keyword because a child that inherits it may
// have another color.
struct PaintSpec {
  PaintSource source = PaintSource::None;
  Rgba color;
  std::string ref;  // gradient id, for Url
  // Unset means that no fallback was written, and then an unknown gradient is an error. Set to
  // None means that the art asks for no paint in that case.
  std::optional<PaintSource> fallback;
  Rgba fallbackColor;
};

enum class Anchor : uint8_t { Start, Middle, End };

// Passed down by copy: a child starts from its parent's values and overwrites what it declares.
// The defaults are what a symbol starts from when it declares nothing.
struct Style {
  PaintSpec fill{PaintSource::Color, Rgba{0, 0, 0, 255}, {}, {}, {}};
  PaintSpec stroke;
  double fillOpacity = 1, strokeOpacity = 1;
  double opacity = 1;  // the product of this element's and its groups' opacities
  display::FillRule fillRule = display::FillRule::NonZero;
  double strokeWidth = 1;
  display::LineCap cap = display::LineCap::Butt;
  display::LineJoin join = display::LineJoin::Miter;
  double miterLimit = 4;
  bool strokeFirst = false;  // paint-order with the stroke under the fill
  Rgba color{0, 0, 0, 255};
  bool visible = true;
  std::vector<std::string> fontFamilies;
  double fontSize = 16;
  int fontWeight = 400;
  Anchor anchor = Anchor::Start;
  bool preserveSpace = false;
};

// The last two values differ in effect: Unsupported stops the packing unless the property is
// switched off, while Ignored is passed over in silence.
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
  // Attributes that are not style, such as id or d, also end up as Ignored, which lets
  // computeStyle run over all of an element's attributes without sorting them first.
  auto it = table.find(name);
  return it == table.end() ? Prop::Ignored : it->second;
}

// One list serves all the unsupported properties: these are values that leave the drawing
// unchanged, such as none for a mask or normal for a blend mode.
bool switchedOff(std::string_view v) {
  return v == "none" || v == "normal" || v == "auto" || v == "0" || v == "initial" ||
         v == "baseline" || v == "alphabetic" || v == "horizontal-tb" || v == "lr-tb" ||
         v == "lr" || v == "inherit";
}

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Keywords are compared in lower case, but the id is cut from the original text because ids are
// case-sensitive. "url(#Sky) none" gives the reference "Sky" and the fallback None.
PaintSpec parsePaint(std::string_view value, const SourceLoc& where) {
  std::string v = lowerCase(trim(value));
  PaintSpec p;
  if (v == "none") return p;
  if (v == "currentcolor") return {PaintSource::CurrentColor, {}, {}, {}, {}};
  if (v.starts_with("url(")) {
    std::string_view t = trim(value);
    size_t close = t.find(')');
    if (close == std::string_view::npos) fail(where, "bad paint " + inQuotes(t));
    std::string_view ref = trim(t.substr(4, close - 4));
    // Quotes may stand around the reference inside the brackets; one character is taken off each
    // end before the # is looked for.
    if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\''))
      ref = ref.substr(1, ref.size() - 2);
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

double parseOpacity(std::string_view value, const SourceLoc& where) {
  auto v = parseNumberOrPercent(value);
  if (!v.value) fail(where, "bad opacity " + inQuotes(value));
  // Values out of range are clamped, not refused: 1.5 becomes 1. A percentage is held as a
  // fraction, so 40% is 0.4.
  return std::clamp(v.value->value, 0.0, 1.0);
}

// Applies one declaration. `ownOpacity` collects this element's opacity, `hidden` its display.
void applyProperty(Style& s, Prop prop, std::string_view name, std::string_view raw,
                   const Style& parent, double& ownOpacity, bool& displayNone,
                   const SourceLoc& where) {
  std::string_view value = trim(raw);
  if (value == "inherit") return;
  // Returns the position of the value in the list and fails if it is not there. Several callers
  // cast that position straight to an enum, so their lists must keep the order of the enum's
  // values.
  auto keyword = [&](std::initializer_list<std::string_view> allowed) -> size_t {
    size_t i = 0;
    for (auto a : allowed) {
      if (value == a) return i;
      ++i;
    }
    fail(where, "bad " + std::string(name) + " " + inQuotes(value));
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
      // Set aside instead of being stored in the style, whose opacity already holds the parent's
      // product. If the attribute and the style both give one, the later replaces the earlier and
      // they do not multiply.
      ownOpacity = parseOpacity(value, where);
      break;
    case Prop::FillRule:
      s.fillRule = keyword({"nonzero", "evenodd"}) == 0 ? display::FillRule::NonZero
                                                        : display::FillRule::EvenOdd;
      break;
    case Prop::StrokeWidth: {
      auto w = parseLength(value);
      if (!w.value) fail(where, "stroke-width: " + w.error);
      if (*w.value < 0) fail(where, "stroke-width must not be negative");
      s.strokeWidth = *w.value;
      break;
    }
    case Prop::StrokeLinecap:
      s.cap = static_cast<display::LineCap>(keyword({"butt", "round", "square"}));
      break;
    case Prop::StrokeLinejoin:
      s.join = static_cast<display::LineJoin>(keyword({"miter", "round", "bevel"}));
      break;
    case Prop::StrokeMiterlimit: {
      auto m = parseNumberList(value);
      if (!m.value || m.value->size() != 1 || (*m.value)[0] < 1)
        fail(where, "bad stroke-miterlimit " + inQuotes(value));
      s.miterLimit = (*m.value)[0];
      break;
    }
    case Prop::PaintOrder: {
      size_t f = value.find("fill"), st = value.find("stroke");
      // Only the order of the two words counts, and one left out comes after one that is named.
      // "stroke" alone puts the stroke first, as does "markers stroke"; "fill stroke" and "normal"
      // do not.
      s.strokeFirst = st != std::string_view::npos && (f == std::string_view::npos || st < f);
      break;
    }
    case Prop::Color: {
      auto c = parseColor(value);
      if (!c.value) fail(where, c.error);
      s.color = *c.value;
      break;
    }
    case Prop::Visibility:
      s.visible = keyword({"visible", "hidden", "collapse"}) == 0;
      break;
    case Prop::Display:
      // Not part of the style, since a hidden element drops its whole subtree. The last
      // declaration wins, so an inline value in the style attribute undoes a none given as an
      // attribute.
      displayNone = value == "none";
      break;
    case Prop::FontFamily: {
      s.fontFamilies.clear();
      size_t i = 0;
      // The bound includes the end so that the last name, which has no comma after it, is taken by
      // the same steps; i then becomes size + 1 and the loop stops. Empty names are skipped.
      while (i <= value.size()) {
        size_t j = value.find(',', i);
        if (j == std::string_view::npos) j = value.size();
        std::string_view f = trim(value.substr(i, j - i));
        if (f.size() >= 2 && (f.front() == '"' || f.front() == '\'')) f = f.substr(1, f.size() - 2);
        if (!f.empty()) s.fontFamilies.emplace_back(f);
        i = j + 1;
      }
      break;
    }
    case Prop::FontSize: {
      std::string v = lowerCase(value);
      if (v.ends_with("em")) {
        auto n = parseNumberList(std::string_view(v).substr(0, v.size() - 2));
        if (!n.value || n.value->size() != 1) fail(where, "bad font-size " + inQuotes(value));
        // Relative sizes count from the parent's size, not from s, which an earlier declaration on
        // the same element may have changed. Inside a 16 unit parent, 2em is 32 and 50% is 8.
        s.fontSize = parent.fontSize * (*n.value)[0];
      } else if (v.ends_with("%")) {
        auto n = parseNumberOrPercent(v);
        if (!n.value) fail(where, "bad font-size " + inQuotes(value));
        s.fontSize = parent.fontSize * n.value->value;
      } else {
        auto n = parseLength(v);
        if (!n.value) fail(where, "font-size: " + n.error);
        s.fontSize = *n.value;
      }
      if (s.fontSize < 0) fail(where, "font-size must not be negative");
      break;
    }
    case Prop::FontWeight: {
      if (value == "normal") {
        s.fontWeight = 400;
      } else if (value == "bold") {
        s.fontWeight = 700;
      } else if (value == "bolder") {
        // Relative weights step from the parent's weight: bolder turns 400 into 700 and 700 into
        // 900, and lighter turns 700 into 400.
        s.fontWeight = parent.fontWeight < 350 ? 400 : parent.fontWeight < 550 ? 700 : 900;
      } else if (value == "lighter") {
        s.fontWeight = parent.fontWeight < 550 ? 100 : parent.fontWeight < 750 ? 400 : 700;
      } else {
        auto n = parseNumberList(value);
        if (!n.value || n.value->size() != 1 || (*n.value)[0] < 1 || (*n.value)[0] > 1000)
          fail(where, "bad font-weight " + inQuotes(value));
        s.fontWeight = static_cast<int>((*n.value)[0]);
      }
      break;
    }
    case Prop::TextAnchor:
      // For "middle" the position is 1, which is Anchor::Middle.
      s.anchor = static_cast<Anchor>(keyword({"start", "middle", "end"}));
      break;
    case Prop::XmlSpace:
      s.preserveSpace = value == "preserve";
      break;
    case Prop::Unsupported:
      if (!switchedOff(value)) fail(where, std::string(name) + " is not supported in the art");
      break;
    case Prop::Ignored:
      break;
  }
}

// The style of `n` inside `parent`. `displayNone` tells that the element and its subtree are
// not drawn.
Style computeStyle(const Document& d, pugi::xml_node n, const Style& parent, bool& displayNone) {
  // Attributes are applied before the style attribute, so a declaration in the latter overrides
  // the same property given as an attribute. Swapping the two loops would reverse that.
  Style s = parent;
  double ownOpacity = 1;
  displayNone = false;
  SourceLoc where;
  // The location is worked out at the first property that needs it and then kept, so an element
  // without style properties costs no line search.
  auto here = [&]() -> const SourceLoc& {
    if (where.file.empty()) where = d.at(n);
    return where;
  };
  for (pugi::xml_attribute a : n.attributes()) {
    std::string_view name = a.name();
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
  // Opacities multiply down the tree: a shape of 0.5 in a group of 0.5 is drawn at 0.25.
  s.opacity = parent.opacity * ownOpacity;
  return s;
}

Rgba withAlpha(Rgba c, double factor) {
  // Clamped before the cast because a value beyond 255 would wrap in eight bits. An alpha of 255
  // at 0.5 is 127.5 and rounds to 128.
  c.a = static_cast<uint8_t>(std::lround(std::clamp(c.a * factor, 0.0, 255.0)));
  return c;
}

// ---------------------------------------------------------------------------------------------
// Gradients, with their href chains resolved.

struct GradientDef {
  bool radial = false;
  bool userSpace = false;
  Matrix transform;
  display::Spread spread = display::Spread::Pad;
  // Percentages are held as fractions, so an end at {1, true} lies at 100%. Unless told otherwise,
  // a linear gradient runs from left to right and a radial one is centred.
  NumberOrPercent x1{0, true}, y1{0, true}, x2{1, true}, y2{0, true};
  NumberOrPercent cx{0.5, true}, cy{0.5, true}, r{0.5, true}, fr{0, true};
  // Left unset when no gradient in the chain gives them, because the default is not a fixed number
  // but the centre, known only once cx and cy are settled.
  std::optional<NumberOrPercent> fx, fy;
  std::vector<display::GradientStop> stops;
};

// Where an id was defined. The document goes with the node because line numbers and the viewport
// belong to the file, and a reference may come from a different one.
struct Definition {
  enum class Kind : uint8_t { Symbol, Gradient } kind;
  pugi::xml_node node;
  const Document* doc;
};

// ---------------------------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(const ReadOptions& options) : options_(options), fonts_(options.fontsDir) {}

  ReadResult run(const std::vector<SvgSource>& sources) {
    ReadResult result;
    try {
      // Loading everything before converting anything is what lets a placement or a paint name
      // something defined later.
      for (const SvgSource& s : sources) load(s);
      for (const std::string& id : symbolOrder_) {
        const Definition& def = ids_.at(id);
        result.symbols.push_back(convertSymbol(*def.doc, def.node, id));
        result.definedAt[id] = result.symbols.back().where;
      }
      // This must come before the cycle check, which looks at states only: after it, a button's
      // looks hold no placements that could take part in a cycle.
      inlineButtonPlacements(result.symbols);
      checkCycles(result.symbols);
    } catch (const PackError& e) {
      // Symbols converted before the error are thrown away, so a caller sees either the whole art
      // or a message.
      result = {};
      result.error = e.what();
    }
    return result;
  }

 private:
  void load(const SvgSource& source) {
    auto doc = std::make_unique<Document>();
    doc->name = source.name;
    doc->text.reserve(source.text.size() + 1);
    // Line ends as \n only, so that pugixml's offsets and our line numbers agree.
    for (size_t i = 0; i < source.text.size(); ++i) {
      char c = source.text[i];
      if (c == '\r') {
        // In a pair of carriage return and line feed the first is dropped and the second copied; a
        // carriage return on its own becomes a line feed. Either way one line end counts as one
        // line.
        if (i + 1 < source.text.size() && source.text[i + 1] == '\n') continue;
        c = '\n';
      }
      doc->text.push_back(c);
    }
    // The line starts are taken before parsing, because the parser works inside this same buffer
    // and rewrites parts of it.
    doc->lineStarts.push_back(0);
    for (size_t i = 0; i < doc->text.size(); ++i)
      if (doc->text[i] == '\n') doc->lineStarts.push_back(i + 1);

    // Text made only of white space is kept, since the blank between two tspan elements is a real
    // space in the drawn text. The parsed tree points into the buffer, so the text must not be
    // changed or resized from here on.
    unsigned parseOptions = pugi::parse_default | pugi::parse_ws_pcdata;
    pugi::xml_parse_result parsed = doc->xml.load_buffer_inplace(doc->text.data(), doc->text.size(),
                                                                 parseOptions, pugi::encoding_utf8);
    if (!parsed) {
      SourceLoc where{doc->name,
                      doc->lineAt(static_cast<size_t>(std::max<ptrdiff_t>(0, parsed.offset)))};
      fail(where, std::string("not well-formed XML: ") + parsed.description());
    }
    pugi::xml_node root = doc->xml.document_element();
    if (localName(root) != "svg") fail(doc->at(root), "the root element must be <svg>");
    readViewport(*doc, root);
    registerIds(*doc, root);
    // Moving the pointer leaves the Document at its address, so the pointers that registerIds has
    // just stored stay good as the vector grows.
    docs_.push_back(std::move(doc));
  }

  void readViewport(Document& d, pugi::xml_node root) {
    d.viewportWidth = options_.viewportWidth;
    d.viewportHeight = options_.viewportHeight;
    if (pugi::xml_attribute vb = root.attribute("viewBox")) {
      auto v = parseNumberList(vb.value());
      if (!v.value || v.value->size() != 4) fail(d.at(root), "bad viewBox " + inQuotes(vb.value()));
      // Only the width and height of the viewBox are used, as the base for percentages in
      // user-space gradients. "0 0 400 300" makes 50% across 200. Without a viewBox the sizes from
      // the options stay.
      d.viewportWidth = (*v.value)[2];
      d.viewportHeight = (*v.value)[3];
    }
  }

  // Walks the tree in document order, which becomes the order of the finished symbols. Only
  // symbols and gradients are entered; ids on other elements are neither recorded nor tested for
  // duplicates. The ids of both kinds and of all sources share one space.
  void registerIds(const Document& d, pugi::xml_node n, int depth = 1) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      // Bounds the recursion of everything that walks the tree after this.
      if (depth >= kMaxNesting)
        fail(d.at(c), "elements nested more than " + std::to_string(kMaxNesting) + " deep");
      std::string_view name = localName(c);
      if (name == "style")
        fail(d.at(c), "style sheets (<style>) are not read; give the style in attributes");
      bool symbol = name == "symbol";
      bool gradient = name == "linearGradient" || name == "radialGradient";
      if (symbol || gradient) {
        std::string id = c.attribute("id").value();
        // A symbol needs its id as the class name. A gradient without one is merely skipped, as
        // nothing could refer to it.
        if (id.empty() && symbol) fail(d.at(c), "<symbol> without an id");
        if (!id.empty()) {
          // try_emplace leaves an existing entry as it is, so the message can still point to the
          // first definition.
          auto [it, fresh] = ids_.try_emplace(
              id,
              Definition{symbol ? Definition::Kind::Symbol : Definition::Kind::Gradient, c, &d});
          if (!fresh)
            fail(d.at(c), "duplicate id " + inQuotes(id) + " (first defined at " +
                              it->second.doc->at(it->second.node).str() + ")");
          if (symbol) symbolOrder_.push_back(id);
        }
      }
      registerIds(d, c, depth + 1);
    }
  }

  // -------------------------------------------------------------------------------------------
  // Symbols, states and looks.

  static bool isMetadata(std::string_view name) {
    // These are passed over where they stand in the drawing. Symbols and gradients are among them
    // because they are reached through their ids, and the empty name stands for elements of other
    // namespaces.
    return name.empty() || name == "title" || name == "desc" || name == "metadata" ||
           name == "defs" || name == "symbol" || name == "linearGradient" ||
           name == "radialGradient" || name == "clipPath" || name == "mask" || name == "filter" ||
           name == "pattern" || name == "marker";
  }

  Symbol convertSymbol(const Document& d, pugi::xml_node node, const std::string& id) {
    Symbol sym;
    sym.className = id;
    sym.where = d.at(node);
    std::string_view kind = node.attribute("data-kind").as_string("view");
    if (kind == "button") {
      sym.kind = SymbolKind::Button;
    } else if (kind != "view") {
      fail(sym.where, "data-kind must be view or button, not " + inQuotes(kind));
    }
    bool none = false;
    // The symbol's own style is the base for its states or looks. The display flag is received but
    // not used, so display="none" on a symbol does not empty it.
    Style base = computeStyle(d, node, Style{}, none);

    struct Part {
      pugi::xml_node node;
      int number;  // state number, or look index
    };
    std::vector<Part> parts;
    bool loose = false;  // drawable content beside the states or looks
    pugi::xml_node firstLoose;
    for (pugi::xml_node c : node.children()) {
      if (c.type() != pugi::node_element) continue;
      pugi::xml_attribute state = c.attribute("data-state");
      pugi::xml_attribute look = c.attribute("data-look");
      if ((state || look) && localName(c) != "g")
        fail(d.at(c), std::string(state ? "data-state" : "data-look") + " belongs on a <g>");
      if (state) {
        if (sym.kind == SymbolKind::Button)
          fail(d.at(c), "button " + inQuotes(id) + " has looks (data-look), not states");
        std::string_view v = state.value();
        // At most six digits keeps the number within the range of stoi, which would otherwise
        // throw an exception that nothing here catches. Leading zeros pass: "007" is state 7.
        if (v.empty() || v.size() > 6 ||
            !std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
            std::stoi(std::string(v)) < 1)
          fail(d.at(c), "bad state number " + inQuotes(v) + " (states count from 1)");
        parts.push_back({c, std::stoi(std::string(v))});
      } else if (look) {
        if (sym.kind == SymbolKind::View)
          fail(d.at(c), "data-look in the view " + inQuotes(id) +
                            "; a button symbol has data-kind=\"button\"");
        std::string_view v = look.value();
        // These positions index the names and looks arrays further down, so the three must keep
        // the same order.
        int index = v == "rest" ? 0 : v == "press" ? 1 : v == "hit" ? 2 : -1;
        if (index < 0) fail(d.at(c), "data-look must be rest, press or hit, not " + inQuotes(v));
        parts.push_back({c, index});
      } else if (!isMetadata(localName(c))) {
        // Loose content is only noted here. Whether it is an error depends on there being states
        // or looks at all, and those may come later in the symbol.
        if (!loose) firstLoose = c;
        loose = true;
      }
    }

    auto convertPart = [&](pugi::xml_node g) {
      StateItems items;
      // The flag lets the group keep its data-state or data-look, which is refused on any deeper
      // element. The group's own transform and style are applied like those of any other group.
      convertElement(d, g, base, Matrix{}, items, /*partRoot=*/true);
      return items;
    };

    if (sym.kind == SymbolKind::Button) {
      if (parts.empty())
        fail(sym.where, "button " + inQuotes(id) +
                            " needs <g data-look=\"rest\"> and <g data-look=\"press\">");
      if (loose) fail(d.at(firstLoose), "content of button " + inQuotes(id) + " outside its looks");
      const char* names[] = {"rest", "press", "hit"};
      std::optional<pugi::xml_node> looks[3];
      for (const Part& p : parts) {
        if (looks[p.number])
          fail(d.at(p.node), std::string("second ") + names[p.number] + " look in " + inQuotes(id));
        looks[p.number] = p.node;
      }
      // Stops at 2 because the hit look may be left out; sym.hit then stays unset.
      for (int i = 0; i < 2; ++i)
        if (!looks[i]) fail(sym.where, "button " + inQuotes(id) + " has no " + names[i] + " look");
      sym.rest = convertPart(*looks[0]);
      sym.press = convertPart(*looks[1]);
      if (looks[2]) sym.hit = convertPart(*looks[2]);
      return sym;
    }

    // A view without state groups has a single state made of everything in it, so an empty symbol
    // still gets one empty state.
    if (parts.empty()) {
      StateItems items;
      convertChildren(d, node, base, Matrix{}, items);
      sym.states.push_back(std::move(items));
      return sym;
    }
    if (loose) fail(d.at(firstLoose), "content of " + inQuotes(id) + " outside its states");
    std::vector<Part> sorted = parts;
    // Sorting lets the states stand in any order in the file. Being stable, it keeps two of the
    // same number in document order, so the message names the earlier one as the first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Part& a, const Part& b) { return a.number < b.number; });
    for (size_t i = 0; i < sorted.size(); ++i) {
      int expected = static_cast<int>(i) + 1;
      if (sorted[i].number == expected) continue;
      // States 1, 2, 2 fail at the third, where 3 is expected and 2 found: a duplicate. States 1,
      // 3 fail at the second with a larger number: a gap. The look back at i - 1 stays in range
      // because no number is below 1 and so the first cannot be a duplicate.
      if (sorted[i].number < expected)
        fail(d.at(sorted[i].node), "state " + std::to_string(sorted[i].number) + " of " +
                                       inQuotes(id) + " appears twice (first at line " +
                                       std::to_string(d.at(sorted[i - 1].node).line) + ")");
      fail(sym.where, inQuotes(id) + " has no state " + std::to_string(expected) +
                          " (its states go up to " + std::to_string(sorted.back().number) +
                          " without gaps)");
    }
    for (const Part& p : sorted) sym.states.push_back(convertPart(p.node));
    return sym;
  }

  // -------------------------------------------------------------------------------------------
  // Drawing content: groups are flattened into the state's list, back to front.

  void convertChildren(const Document& d, pugi::xml_node parent, const Style& style,
                       const Matrix& ctm, StateItems& out) {
    for (pugi::xml_node c : parent.children())
      if (c.type() == pugi::node_element) convertElement(d, c, style, ctm, out, false);
  }

  Matrix transformOf(const Document& d, pugi::xml_node n) {
    pugi::xml_attribute t = n.attribute("transform");
    if (!t) return {};
    auto m = parseTransform(t.value());
    if (!m.value) fail(d.at(n), m.error);
    return *m.value;
  }

  void convertElement(const Document& d, pugi::xml_node n, const Style& parentStyle,
                      const Matrix& parentCtm, StateItems& out, bool partRoot) {
    std::string_view name = localName(n);
    if (isMetadata(name)) return;
    // A state or look marker deeper in the tree would have no effect, so it is refused instead of
    // being drawn as a plain group.
    if (!partRoot && (n.attribute("data-state") || n.attribute("data-look")))
      fail(d.at(n), std::string(n.attribute("data-state") ? "data-state" : "data-look") +
                        " belongs on a direct child of a <symbol>");
    bool displayNone = false;
    Style style = computeStyle(d, n, parentStyle, displayNone);
    // Leaving here drops the whole subtree, and also spares its transforms and unsupported
    // elements from being checked.
    if (displayNone) return;
    // The element's own transform is on the right and so acts first, followed by those of its
    // groups from the inside out.
    Matrix ctm = parentCtm * transformOf(d, n);

    if (name == "g" || name == "a") {
      convertChildren(d, n, style, ctm, out);
    } else if (name == "use") {
      convertUse(d, n, style, ctm, out);
    } else if (name == "text") {
      convertText(d, n, style, ctm, out);
    } else if (name == "path" || name == "rect" || name == "circle" || name == "ellipse" ||
               name == "line" || name == "polyline" || name == "polygon") {
      Path local = geometry(d, n, name);
      // An empty outline, such as a rect of no width, adds nothing. A line is marked as not
      // fillable, as it encloses no area.
      if (!local.verbs.empty())
        emitShape(d, n, std::move(local), std::nullopt, style, ctm, name != "line", out);
    } else {
      fail(d.at(n), "<" + std::string(name) + "> is not supported in the art");
    }
  }

  double lengthAttr(const Document& d, pugi::xml_node n, const char* attr, double fallback = 0) {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return fallback;
    auto v = parseLength(a.value());
    if (!v.value) fail(d.at(n), std::string(attr) + ": " + v.error);
    return *v.value;
  }

  Path geometry(const Document& d, pugi::xml_node n, std::string_view name) {
    Path p;
    auto move = [&](double x, double y) {
      p.verbs.push_back(display::PathVerb::Move);
      p.points.push_back({x, y});
    };
    auto line = [&](double x, double y) {
      p.verbs.push_back(display::PathVerb::Line);
      p.points.push_back({x, y});
    };
    auto close = [&] { p.verbs.push_back(display::PathVerb::Close); };
    auto ellipse = [&](double cx, double cy, double rx, double ry) {
      // Drawn as two half turns because an arc that ends where it starts is dropped, so a single
      // full one would vanish.
      move(cx + rx, cy);
      appendArc(p, {cx + rx, cy}, rx, ry, 0, false, true, {cx - rx, cy});
      appendArc(p, {cx - rx, cy}, rx, ry, 0, false, true, {cx + rx, cy});
      close();
    };
    auto nonNegative = [&](double v, const char* what) {
      if (v < 0) fail(d.at(n), std::string(what) + " must not be negative");
      return v;
    };

    if (name == "path") {
      pugi::xml_attribute a = n.attribute("d");
      // A missing attribute reads as an empty string, which parses to an empty path and draws
      // nothing.
      PathDataResult r = parsePathData(a.value());
      if (r.error)
        fail(d.at(n, a, r.error->position), "path data: " + r.error->message + " (at character " +
                                                std::to_string(r.error->position + 1) + ")");
      return std::move(r.path);
    }
    if (name == "rect") {
      double x = lengthAttr(d, n, "x"), y = lengthAttr(d, n, "y");
      double w = nonNegative(lengthAttr(d, n, "width"), "width");
      double h = nonNegative(lengthAttr(d, n, "height"), "height");
      if (w == 0 || h == 0) return p;
      bool hasRx = n.attribute("rx"), hasRy = n.attribute("ry");
      double rx = nonNegative(lengthAttr(d, n, "rx"), "rx");
      double ry = nonNegative(lengthAttr(d, n, "ry"), "ry");
      // One radius given alone serves for both, and each is then limited to half its side. A rect
      // of 40 by 10 with rx 8 gets ry 8, cut to 5. Copying after the limits would give a different
      // corner.
      if (hasRx && !hasRy) ry = rx;
      if (hasRy && !hasRx) rx = ry;
      rx = std::min(rx, w / 2);
      ry = std::min(ry, h / 2);
      if (rx == 0 || ry == 0) {
        move(x, y);
        line(x + w, y);
        line(x + w, y + h);
        line(x, y + h);
        close();
        return p;
      }
      // The outline runs clockwise from the end of the top left corner, alternating an edge and a
      // quarter arc. Each arc starts where the line before it ended, as appendArc requires.
      move(x + rx, y);
      line(x + w - rx, y);
      appendArc(p, {x + w - rx, y}, rx, ry, 0, false, true, {x + w, y + ry});
      line(x + w, y + h - ry);
      appendArc(p, {x + w, y + h - ry}, rx, ry, 0, false, true, {x + w - rx, y + h});
      line(x + rx, y + h);
      appendArc(p, {x + rx, y + h}, rx, ry, 0, false, true, {x, y + h - ry});
      line(x, y + ry);
      appendArc(p, {x, y + ry}, rx, ry, 0, false, true, {x + rx, y});
      close();
      return p;
    }
    if (name == "circle") {
      double r = nonNegative(lengthAttr(d, n, "r"), "r");
      if (r > 0) ellipse(lengthAttr(d, n, "cx"), lengthAttr(d, n, "cy"), r, r);
      return p;
    }
    if (name == "ellipse") {
      double rx = nonNegative(lengthAttr(d, n, "rx"), "rx");
      double ry = nonNegative(lengthAttr(d, n, "ry"), "ry");
      if (rx > 0 && ry > 0) ellipse(lengthAttr(d, n, "cx"), lengthAttr(d, n, "cy"), rx, ry);
      return p;
    }
    if (name == "line") {
      move(lengthAttr(d, n, "x1"), lengthAttr(d, n, "y1"));
      line(lengthAttr(d, n, "x2"), lengthAttr(d, n, "y2"));
      return p;
    }
    // polyline, polygon
    auto list = parseNumberList(n.attribute("points").value());
    if (!list.value) fail(d.at(n), "points: " + list.error);
    const std::vector<double>& v = *list.value;
    if (v.size() % 2 != 0) fail(d.at(n), "points: an odd count of numbers");
    // Fewer than two points make no line, so nothing is drawn and it is no error.
    if (v.size() < 4) return p;
    move(v[0], v[1]);
    for (size_t i = 2; i + 1 < v.size(); i += 2) line(v[i], v[i + 1]);
    if (name == "polygon") close();
    return p;
  }

  // -------------------------------------------------------------------------------------------
  // Shapes and paints.

  void emitShape(const Document& d, pugi::xml_node n, Path local, std::optional<Rect> box,
                 const Style& s, const Matrix& ctm, bool fillable, StateItems& out,
                 std::optional<display::FillRule> rule = std::nullopt) {
    // Tested for each shape and not in the walk, because a child can be visible inside a hidden
    // group.
    if (!s.visible) return;
    // Measured before the matrix is applied, since bounding-box gradients are defined in the
    // shape's own coordinates. Text passes a box of its own that spans all its pieces.
    if (!box) box = pathBounds(local);
    SourceLoc where = d.at(n);
    ShapeItem shape;
    shape.fillRule = rule.value_or(s.fillRule);
    if (fillable)
      shape.fill = resolvePaint(d, s.fill, s, s.fillOpacity * s.opacity, box, ctm, where);
    if (s.stroke.source != PaintSource::None && s.strokeWidth > 0) {
      display::Paint paint =
          resolvePaint(d, s.stroke, s, s.strokeOpacity * s.opacity, box, ctm, where);
      if (paint.kind != display::PaintKind::None) {
        display::Stroke stroke;
        stroke.paint = std::move(paint);
        // An affine map turns a round pen into an ellipse; the package's pen is round, so its
        // width takes the mean scale of the map, sqrt(|det|): exact for rotations and uniform
        // scales, an average under a non-uniform scale or a skew.
        stroke.width = s.strokeWidth * std::sqrt(std::fabs(ctm.determinant()));
        stroke.cap = s.cap;
        stroke.join = s.join;
        stroke.miterLimit = s.miterLimit;
        // A map that flattens everything has determinant 0 and leaves no stroke. For a scale of 4
        // by 1 the determinant is 4, so a width of 3 becomes 6.
        if (stroke.width > 0) shape.stroke = std::move(stroke);
      }
    }
    bool hasFill = shape.fill.kind != display::PaintKind::None;
    if (!hasFill && !shape.stroke) return;
    // The outline is moved only now, after the paints and the width have taken the matrix. The
    // finished shape carries no matrix of its own, so each of the three must have it applied
    // exactly once.
    transformPath(local, ctm);
    shape.path = std::move(local);
    if (tooLarge(shape)) fail(where, "coordinates beyond the package's range of +-1e6");
    // Counted before the shape is stored, and twice when it is about to be split, as both halves
    // keep a full copy of the outline.
    hold(where, shape.path.points.size() * (s.strokeFirst && hasFill && shape.stroke ? 2 : 1));
    // To put the stroke under the fill, the shape is split in two: one with the stroke alone goes
    // into the list first and one with the fill alone follows it.
    if (s.strokeFirst && hasFill && shape.stroke) {
      ShapeItem under = shape;
      under.fill = {};
      shape.stroke.reset();
      out.emplace_back(std::move(under));
    }
    out.emplace_back(std::move(shape));
  }

  display::Paint solid(Rgba c, double alpha) {
    display::Paint p;
    p.kind = display::PaintKind::Solid;
    p.color = withAlpha(c, alpha);
    return p;
  }

  // Turns a written paint into a final one for one shape, with alpha folded into the colours and
  // the gradient placed by ctm. A result of kind None means nothing to paint, and emitShape drops
  // a shape that has neither a fill nor a stroke.
  display::Paint resolvePaint(const Document& d, const PaintSpec& spec, const Style& s,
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
    auto found = ids_.find(spec.ref);
    if (found == ids_.end() && spec.fallback) {
      // "url(#id) fallback": the fallback paints when the gradient is not there.
      PaintSpec fallback{*spec.fallback, spec.fallbackColor, {}, {}, {}};
      // This recurses once at most, because a fallback is a colour, currentColor or none and never
      // another url.
      return resolvePaint(d, fallback, s, alpha, box, ctm, where);
    }
    if (found == ids_.end()) fail(where, "unknown gradient " + inQuotes("#" + spec.ref));
    if (found->second.kind != Definition::Kind::Gradient)
      fail(where, inQuotes("#" + spec.ref) + " is a symbol, not a gradient");
    const GradientDef& g = gradient(spec.ref);

    display::Paint p;
    if (g.stops.empty()) return p;
    auto last = [&] { return solid(g.stops.back().color, alpha); };
    // A single stop has nothing to blend with, so it is a plain colour. No stops at all paint
    // nothing.
    if (g.stops.size() == 1) return last();

    Matrix units;
    if (!g.userSpace) {
      // Bounding-box units on a shape without area paint nothing, as in a browser.
      if (!box || box->width() <= 0 || box->height() <= 0) return p;
      // Maps the unit square onto the box. For a box from (10,20) to (110,70), the point (0.5,0.5)
      // lands at (60,45).
      units = {box->width(), 0, 0, box->height(), box->x0, box->y0};
    }
    // In box units a percentage and a plain number mean the same, so the base is 1; in user space
    // percentages are taken of the document's viewport.
    double vw = g.userSpace ? d.viewportWidth : 1, vh = g.userSpace ? d.viewportHeight : 1;
    // A radius belongs to neither axis, so its percentages use the root mean square of both sides:
    // about 707.1 for 800 by 600, which makes 50% about 353.6.
    double vr = g.userSpace ? std::sqrt((vw * vw + vh * vh) / 2) : 1;
    auto X = [&](NumberOrPercent v) { return v.percent ? v.value * vw : v.value; };
    auto Y = [&](NumberOrPercent v) { return v.percent ? v.value * vh : v.value; };
    auto R = [&](NumberOrPercent v) { return v.percent ? v.value * vr : v.value; };

    if (g.radial) {
      p.kind = display::PaintKind::Radial;
      p.p1 = {X(g.cx), Y(g.cy)};
      // Each focal coordinate falls back to the centre on its own, so giving only fx moves the
      // focus sideways.
      p.p0 = {g.fx ? X(*g.fx) : p.p1.x, g.fy ? Y(*g.fy) : p.p1.y};
      p.r1 = R(g.r);
      p.r0 = R(g.fr);
      if (p.r1 < 0 || p.r0 < 0)
        fail(where, "gradient " + inQuotes(spec.ref) + " has a negative radius");
      // With no radius the whole plane lies beyond the last stop, so its colour fills the shape. A
      // linear gradient whose two ends coincide is treated alike.
      if (p.r1 == 0) return last();
    } else {
      p.kind = display::PaintKind::Linear;
      p.p0 = {X(g.x1), Y(g.y1)};
      p.p1 = {X(g.x2), Y(g.y2)};
      if (p.p0 == p.p1) return last();
    }
    // Read from the right: the gradient's own transform, then the box units, then the element's
    // matrix. That brings the gradient into the same space as the transformed outline.
    p.gradientMatrix = ctm * units * g.transform;
    if (!p.gradientMatrix.inverted()) return {};
    p.spread = g.spread;
    p.stops = g.stops;
    // Works on the copy of the stops made above. The definition is cached and shared between
    // shapes, so applying one shape's alpha to it would fade the next one.
    for (auto& stop : p.stops) stop.color = withAlpha(stop.color, alpha);
    return p;
  }

  // Resolves a gradient once and keeps it. The returned reference stays valid while further
  // gradients are added, because a map does not move its elements. The id must already be known to
  // be a gradient's.
  const GradientDef& gradient(const std::string& id) {
    auto cached = gradients_.find(id);
    if (cached != gradients_.end()) return cached->second;

    // The element first, then what it names by href, and so on.
    std::vector<const Definition*> chain;
    // Starts with the gradient itself, so one that names itself fails at the first step, and a
    // chain a, b, a at the second. Without the set the loop would never end.
    std::set<std::string> seen{id};
    const Definition* def = &ids_.at(id);
    chain.push_back(def);
    while (pugi::xml_attribute href = hrefOf(def->node)) {
      std::string_view ref = href.value();
      SourceLoc where = def->doc->at(def->node);
      if (!ref.starts_with("#"))
        fail(where, "href " + inQuotes(ref) + " must name a gradient (#id)");
      std::string next(ref.substr(1));
      auto it = ids_.find(next);
      if (it == ids_.end()) fail(where, "unknown gradient " + inQuotes(ref));
      if (it->second.kind != Definition::Kind::Gradient)
        fail(where, inQuotes(ref) + " is a symbol, not a gradient");
      if (!seen.insert(next).second) fail(where, "gradient href chain " + inQuotes(ref) + " loops");
      def = &it->second;
      chain.push_back(def);
    }

    GradientDef g;
    g.radial = localName(chain[0]->node) == "radialGradient";
    // An attribute comes from the first element of the chain that has it; the geometry only
    // from gradients of the same kind.
    auto lookup = [&](const char* attr,
                      bool geometric) -> std::pair<pugi::xml_attribute, const Definition*> {
      for (const Definition* c : chain) {
        // A radial gradient may take its stops, units and transform from a linear one, but the
        // linear one's geometry is passed over and the search goes on along the chain.
        if (geometric && (localName(c->node) == "radialGradient") != g.radial) continue;
        if (pugi::xml_attribute a = c->node.attribute(attr)) return {a, c};
      }
      return {};
    };
    auto number = [&](const char* attr, NumberOrPercent& target) {
      auto [a, c] = lookup(attr, true);
      // The target keeps its default when no element of the chain has the attribute. The result
      // tells the two cases apart, which the focal point needs.
      if (!a) return false;
      auto v = parseNumberOrPercent(a.value());
      if (!v.value) fail(c->doc->at(c->node), std::string(attr) + ": " + v.error);
      target = *v.value;
      return true;
    };
    if (auto [a, c] = lookup("gradientUnits", false); a) {
      std::string_view v = a.value();
      if (v != "userSpaceOnUse" && v != "objectBoundingBox")
        fail(c->doc->at(c->node), "bad gradientUnits " + inQuotes(v));
      g.userSpace = v == "userSpaceOnUse";
    }
    if (auto [a, c] = lookup("gradientTransform", false); a) {
      auto m = parseTransform(a.value());
      if (!m.value) fail(c->doc->at(c->node), "gradientTransform: " + m.error);
      g.transform = *m.value;
    }
    if (auto [a, c] = lookup("spreadMethod", false); a) {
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
    if (g.radial) {
      number("cx", g.cx);
      number("cy", g.cy);
      number("r", g.r);
      number("fr", g.fr);
      NumberOrPercent f;
      if (number("fx", f)) g.fx = f;
      if (number("fy", f)) g.fy = f;
    } else {
      number("x1", g.x1);
      number("y1", g.y1);
      number("x2", g.x2);
      number("y2", g.y2);
    }
    for (const Definition* c : chain) {
      bool any = false;
      double previous = 0;
      for (pugi::xml_node stop : c->node.children()) {
        if (localName(stop) != "stop") continue;
        any = true;
        g.stops.push_back(readStop(*c->doc, stop, previous));
        previous = g.stops.back().offset;
      }
      // Stops are not merged along the chain: the first gradient that has any supplies them all,
      // and those further on are left unread.
      if (any) break;
    }
    return gradients_.emplace(id, std::move(g)).first->second;
  }

  display::GradientStop readStop(const Document& d, pugi::xml_node stop, double previous) {
    std::string offset = stop.attribute("offset").as_string("0");
    std::string color = stop.attribute("stop-color").as_string("black");
    std::string opacity = stop.attribute("stop-opacity").as_string("1");
    // Declarations in the style attribute override the separate attributes. Only the stop's own
    // are read; nothing is inherited from the elements around it.
    if (pugi::xml_attribute style = stop.attribute("style"))
      for (auto& [name, value] : parseStyleDeclarations(style.value())) {
        if (name == "stop-color") color = value;
        if (name == "stop-opacity") opacity = value;
      }
    auto o = parseNumberOrPercent(offset);
    if (!o.value) fail(d.at(stop), "offset: " + o.error);
    if (lowerCase(trim(color)) == "currentcolor")
      fail(d.at(stop), "currentColor is not supported in a gradient stop");
    auto c = parseColor(color);
    if (!c.value) fail(d.at(stop), "stop-color: " + c.error);
    display::GradientStop out;
    // Offsets never go back: a stop before its predecessor sits on it.
    out.offset = std::max(previous, std::clamp(o.value->value, 0.0, 1.0));
    // The colour's own alpha and the stop's opacity multiply, so a half-transparent colour at
    // opacity 0.5 ends up at a quarter.
    out.color = withAlpha(*c.value, parseOpacity(opacity, d.at(stop)));
    return out;
  }

  // -------------------------------------------------------------------------------------------
  // Placements.

  void convertUse(const Document& d, pugi::xml_node n, const Style& s, const Matrix& ctm,
                  StateItems& out) {
    SourceLoc where = d.at(n);
    pugi::xml_attribute href = hrefOf(n);
    std::string_view ref = href.value();
    if (!href || ref.empty()) fail(where, "<use> without an href");
    if (!ref.starts_with("#"))
      fail(where, "href " + inQuotes(ref) + " must name a symbol of the art (#CLASS)");
    std::string target(ref.substr(1));
    auto it = ids_.find(target);
    if (it == ids_.end()) fail(where, "unknown symbol " + inQuotes(ref));
    if (it->second.kind != Definition::Kind::Symbol)
      fail(where, inQuotes(ref) + " is a gradient, not a symbol");

    // The target is recorded by name and not drawn in, so a symbol that places itself causes no
    // endless recursion here. Of the computed style only opacity and visibility reach the
    // placement: the symbol is converted once, with its own style, however often it is placed.
    PlacementItem p;
    p.where = where;
    p.symbol = target;
    p.name = n.attribute("data-name").value();
    // The offset acts before the element's transform, so x="10" under scale(2) moves the symbol by
    // 20.
    p.matrix = ctm * Matrix::translate(lengthAttr(d, n, "x"), lengthAttr(d, n, "y"));
    if (pugi::xml_attribute color = n.attribute("data-color")) {
      auto v = parseNumberList(color.value());
      // Eight values or none: a partial list is refused rather than filled up with defaults.
      if (!v.value || v.value->size() != 8)
        fail(where, "data-color takes 8 numbers (rm gm bm am ro go bo ao), not " +
                        inQuotes(color.value()));
      const auto& c = *v.value;
      p.color = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    }
    // A placement's opacity, its own and its groups', scales the alpha channel of its colour.
    p.color.am *= s.opacity;
    // The offset has to be scaled as well as the factor, because the final alpha is their sum;
    // scaling the factor alone would leave the added part at full strength.
    p.color.ao *= s.opacity;
    if (pugi::xml_attribute visible = n.attribute("data-visible")) {
      std::string_view v = visible.value();
      if (v != "0" && v != "1") fail(where, "data-visible must be 0 or 1, not " + inQuotes(v));
      p.visible = v == "1";
    }
    // Hidden in a viewer, hidden at start in the game.
    if (!s.visible) p.visible = false;
    if (tooLarge(p.matrix) || tooLarge(p.color.rm) || tooLarge(p.color.gm) ||
        tooLarge(p.color.bm) || tooLarge(p.color.am) || tooLarge(p.color.ro) ||
        tooLarge(p.color.go) || tooLarge(p.color.bo) || tooLarge(p.color.ao))
      fail(where, "placement beyond the package's range of +-1e6");
    out.emplace_back(std::move(p));
  }

  // -------------------------------------------------------------------------------------------
  // Text, as outlines.

  struct TextSegment {
    std::string text;
    Style style;
    // Unset means that the piece goes on from where the pen stands. Either one being set starts a
    // new run, which is aligned by itself.
    std::optional<double> x, y;
    double dx = 0, dy = 0;
    pugi::xml_node node;
  };

  std::optional<double> textPosition(const Document& d, pugi::xml_node n, const char* attr) {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return std::nullopt;
    auto v = parseNumberList(a.value());
    if (!v.value) fail(d.at(n), std::string(attr) + ": " + v.error);
    if (v.value->size() > 1)
      fail(d.at(n), std::string(attr) + ": per-character positions are not supported");
    // An empty value is treated like a missing attribute.
    if (v.value->empty()) return std::nullopt;
    return (*v.value)[0];
  }

  // Flattens nested tspans into a list of pieces in reading order, each with its own computed
  // style. The position of an element belongs to the first piece found inside it, however deep
  // that lies.
  void collectText(const Document& d, pugi::xml_node n, const Style& style,
                   std::vector<TextSegment>& out) {
    TextSegment head;
    head.style = style;
    head.node = n;
    head.x = textPosition(d, n, "x");
    head.y = textPosition(d, n, "y");
    head.dx = textPosition(d, n, "dx").value_or(0);
    head.dy = textPosition(d, n, "dy").value_or(0);
    bool headUsed = false;
    // Gives the element's position to the first piece of its direct text and leaves later ones to
    // follow the pen.
    auto take = [&](TextSegment seg) {
      if (!headUsed) {
        seg.x = head.x;
        seg.y = head.y;
        seg.dx += head.dx;
        seg.dy += head.dy;
        headUsed = true;
      }
      out.push_back(std::move(seg));
    };
    for (pugi::xml_node c : n.children()) {
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
        TextSegment seg;
        seg.text = c.value();
        seg.style = style;
        seg.node = n;
        take(std::move(seg));
      } else if (c.type() == pugi::node_element) {
        std::string_view name = localName(c);
        if (isMetadata(name)) continue;
        if (name != "tspan")
          fail(d.at(c), "<" + std::string(name) + "> is not supported in <text>");
        if (c.attribute("transform")) fail(d.at(c), "a <tspan> cannot have a transform");
        bool none = false;
        Style s = computeStyle(d, c, style, none);
        if (none) continue;
        size_t first = out.size();
        collectText(d, c, s, out);
        // Here the first text lies inside a tspan, which has already set its own position. The
        // parent's x and y fill only what is missing, so a tspan's x="50" survives a parent's
        // x="10", while the offsets of both add up.
        if (!headUsed && out.size() > first) {
          // The parent's position applies to its first character, wherever it is.
          if (!out[first].x) out[first].x = head.x;
          if (!out[first].y) out[first].y = head.y;
          out[first].dx += head.dx;
          out[first].dy += head.dy;
          headUsed = true;
        }
      }
    }
    // An element that holds no text but gives a position leaves an empty piece behind, so that the
    // text after it still starts from there.
    if (!headUsed && (head.x || head.y)) {
      head.text.clear();
      out.push_back(std::move(head));
    }
  }

  // Browser white space: line ends and tabs are spaces, runs of spaces one space, none at the
  // ends of the text. xml:space="preserve" keeps every space.
  static void collapseSpaces(std::vector<TextSegment>& segments) {
    // Carried across pieces, so that a space ending one tspan and a space starting the next count
    // as one: "a " and " b" become "a " and "b".
    bool lastSpace = true;  // strips the leading spaces
    for (TextSegment& seg : segments) {
      std::string out;
      for (char c : seg.text) {
        bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (seg.style.preserveSpace) {
          out.push_back(space ? ' ' : c);
          // Preserved text, even a space, does not swallow the space of a collapsing piece that
          // follows it.
          lastSpace = false;
          continue;
        }
        if (space) {
          if (!lastSpace) out.push_back(' ');
          lastSpace = true;
        } else {
          out.push_back(c);
          lastSpace = false;
        }
      }
      seg.text = std::move(out);
    }
    // The last visible character may lie several pieces back, so pieces that are or become empty
    // are stepped over. Preserved text ends the search, as its spaces are to stay.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
      if (it->style.preserveSpace) break;
      while (!it->text.empty() && it->text.back() == ' ') it->text.pop_back();
      if (!it->text.empty()) break;
    }
  }

  void convertText(const Document& d, pugi::xml_node n, const Style& style, const Matrix& ctm,
                   StateItems& out) {
    std::vector<TextSegment> segments;
    collectText(d, n, style, segments);
    collapseSpaces(segments);
    // Counted after the spaces are collapsed, so indentation in the file does not use up the
    // limit, and before any outline is laid out.
    size_t characters = 0;
    for (const TextSegment& seg : segments) characters += seg.text.size();
    if (characters > kMaxTextCharacters) {
      fail(d.at(n), "the text has " + std::to_string(characters) +
                        " characters, more than the limit of " +
                        std::to_string(kMaxTextCharacters));
    }

    struct Laid {
      Path path;
      const TextSegment* segment;
    };
    std::vector<Laid> laid;
    double penX = 0, penY = 0;
    size_t chunkStart = 0;
    double chunkX = 0;
    Anchor chunkAnchor = style.anchor;
    // Shifts the pieces laid since the run began, once its width is known. A middle run from x =
    // 100 with an advance of 40 moves by -20 and covers 80 to 120. It reads penX, so it has to be
    // called before the pen jumps to the next run.
    auto endChunk = [&] {
      double width = penX - chunkX;
      double shift = chunkAnchor == Anchor::Middle ? -width / 2
                     : chunkAnchor == Anchor::End  ? -width
                                                   : 0;
      if (shift != 0)
        for (size_t i = chunkStart; i < laid.size(); ++i)
          for (Point& p : laid[i].path.points) p.x += shift;
    };
    bool first = true;
    for (const TextSegment& seg : segments) {
      // The first piece opens a run even without a position; a later one does so only when it has
      // an x or a y.
      if (first || seg.x || seg.y) {
        if (!first) endChunk();
        if (seg.x) penX = *seg.x;
        if (seg.y) penY = *seg.y;
        chunkStart = laid.size();
        // The offset is included in the start, so that it moves the run without counting as part
        // of the width.
        chunkX = penX + seg.dx;
        chunkAnchor = seg.style.anchor;
        first = false;
      }
      penX += seg.dx;
      penY += seg.dy;
      // The pen has moved by now even if there is nothing to draw. This matters for white space
      // ahead of a tspan: it collapses to nothing but may carry the position of the whole text.
      if (seg.text.empty()) continue;
      std::vector<std::string> families = seg.style.fontFamilies;
      auto run = fonts_.layout(seg.text, families, seg.style.fontWeight, seg.style.fontSize);
      if (!run.value) fail(d.at(seg.node), "<text>: " + run.error);
      Path path = std::move(run.value->path);
      // Moves the outline from the layout's origin to the pen, which only then goes on by the
      // run's advance.
      for (Point& p : path.points) p = {p.x + penX, p.y + penY};
      penX += run.value->advance;
      laid.push_back({std::move(path), &seg});
    }
    if (!first) endChunk();

    std::optional<Rect> box;
    // One box for the whole text, taken after alignment, so that a bounding-box gradient runs
    // across all of it and does not start again at each tspan.
    for (const Laid& l : laid) box = display::unite(box, pathBounds(l.path));
    for (Laid& l : laid) {
      // A run of spaces has no outline; it has already done its part by moving the pen.
      if (l.path.verbs.empty()) continue;
      emitShape(d, l.segment->node, std::move(l.path), box, l.segment->style, ctm, true, out,
                display::FillRule::NonZero);
    }
  }

  // -------------------------------------------------------------------------------------------
  // Whole-art checks.

  // Button looks hold shapes only: a placement in a look is replaced by the drawing of the
  // placed symbol, moved and coloured as the placement says.
  void inlineButtonPlacements(std::vector<Symbol>& symbols) {
    // The pointers stay good because the list of symbols is not resized while they are in use.
    // Only the looks of buttons are replaced, and a button is never expanded inside another, so
    // what is being read does not change.
    std::map<std::string, const Symbol*> byClass;
    for (const Symbol& s : symbols) byClass[s.className] = &s;
    std::vector<SourceLoc> stackWhere;  // the placements being drawn in, for messages
    std::function<void(const StateItems&, const Matrix&, const display::ColorTransform&,
                       std::vector<std::string>&, StateItems&)>
        flatten = [&](const StateItems& in, const Matrix& m, const display::ColorTransform& ct,
                      std::vector<std::string>& stack, StateItems& result) {
          for (const Item& item : in) {
            if (const auto* shape = std::get_if<ShapeItem>(&item)) {
              // Tested before each addition, so the expansion stops at the limit instead of
              // finding out afterwards how large it has grown.
              if (result.size() >= kMaxInlinedItems)
                fail(stackWhere.back(), "a button look that draws more than a million shapes");
              // Each copy counts towards the total, so a view drawn in three looks is counted
              // three times more.
              hold(stackWhere.back(), shape->path.points.size());
              result.push_back(transformed(*shape, m, ct));
              if (tooLarge(std::get<ShapeItem>(result.back())))
                fail(stackWhere.back(), "coordinates beyond the package's range of +-1e6");
              continue;
            }
            const auto& p = std::get<PlacementItem>(item);
            // A look keeps no placement that could be shown later, so one that starts hidden is
            // left out for good.
            if (!p.visible) continue;
            const Symbol& target = *byClass.at(p.symbol);
            // Tested here even though a cycle check follows, because that one runs only after this
            // recursion, which would otherwise never end.
            if (std::find(stack.begin(), stack.end(), p.symbol) != stack.end())
              fail(p.where, "placing " + inQuotes(p.symbol) + " here makes a cycle");
            if (target.kind == SymbolKind::Button)
              fail(p.where, "a button look cannot place the button " + inQuotes(p.symbol));
            // A look has no way to change states, so a view of several would leave open which one
            // to draw.
            if (target.states.size() != 1)
              fail(p.where, "a button look can only place a view of one state; " +
                                inQuotes(p.symbol) + " has " +
                                std::to_string(target.states.size()));
            stack.push_back(p.symbol);
            stackWhere.push_back(p.where);
            // Matrices build up on the right, so the innermost placement acts first. The colour
            // transform is passed down in the same way, combined with that of the placements
            // around it.
            flatten(target.states[0], m * p.matrix, p.color.concat(ct), stack, result);
            stack.pop_back();
            stackWhere.pop_back();
          }
        };
    for (Symbol& s : symbols) {
      if (s.kind != SymbolKind::Button) continue;
      for (StateItems* look : {&s.rest, &s.press, s.hit ? &*s.hit : nullptr}) {
        if (!look) continue;
        bool any = std::any_of(look->begin(), look->end(), [](const Item& i) {
          return std::holds_alternative<PlacementItem>(i);
        });
        // A look made only of shapes is left as it is, which also saves counting its points a
        // second time.
        if (!any) continue;
        // Starting with the button's own name makes a view that places the button again fail as a
        // cycle. The list of locations starts with the button as well, so shapes lying directly in
        // the look have a place to report.
        std::vector<std::string> stack{s.className};
        stackWhere = {s.where};
        StateItems flat;
        flatten(*look, Matrix{}, display::ColorTransform{}, stack, flat);
        *look = std::move(flat);
      }
    }
  }

  static display::Paint recoloured(display::Paint p, const Matrix& m,
                                   const display::ColorTransform& ct) {
    if (p.kind == display::PaintKind::Solid) p.color = ct.apply(p.color);
    if (p.kind == display::PaintKind::Linear || p.kind == display::PaintKind::Radial) {
      // The gradient must move with the outline, so the placement's matrix goes on the left, after
      // what is already there. A solid colour has no geometry and only changes colour.
      p.gradientMatrix = m * p.gradientMatrix;
      for (auto& stop : p.stops) stop.color = ct.apply(stop.color);
    }
    return p;
  }

  static ShapeItem transformed(ShapeItem s, const Matrix& m, const display::ColorTransform& ct) {
    transformPath(s.path, m);
    s.fill = recoloured(std::move(s.fill), m, ct);
    if (s.stroke) {
      s.stroke->paint = recoloured(std::move(s.stroke->paint), m, ct);
      // Determinants multiply, so scaling the width a second time gives the same result as one
      // step with the combined matrix: factors of 2 and 3 make 6.
      s.stroke->width *= std::sqrt(std::fabs(m.determinant()));
    }
    return s;
  }

  // A depth-first search over the placements. Open marks the symbols on the current path, so
  // meeting one again is a cycle; Done marks those fully explored, so a symbol placed from many
  // others is visited once.
  void checkCycles(const std::vector<Symbol>& symbols) {
    std::map<std::string, const Symbol*> byClass;
    for (const Symbol& s : symbols) byClass[s.className] = &s;
    enum class Mark : uint8_t { Unseen, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::function<void(const Symbol&)> visit = [&](const Symbol& s) {
      marks[s.className] = Mark::Open;
      path.push_back(s.className);
      for (const StateItems& state : s.states) {
        for (const Item& item : state) {
          const auto* p = std::get_if<PlacementItem>(&item);
          if (!p) continue;
          // A name not seen before gets a zero value here, which is Unseen only because that is
          // the first value of the enum.
          Mark m = marks[p->symbol];
          if (m == Mark::Open) {
            std::string loop;
            // The loop starts at the symbol met again, not at the start of the path. If A places
            // B, B places C and C places B, the message reads B -> C -> B.
            auto from = std::find(path.begin(), path.end(), p->symbol);
            for (auto it = from; it != path.end(); ++it) loop += *it + " -> ";
            fail(p->where,
                 "placing " + inQuotes(p->symbol) + " here makes a cycle: " + loop + p->symbol);
          }
          if (m == Mark::Unseen) visit(*byClass.at(p->symbol));
        }
      }
      path.pop_back();
      marks[s.className] = Mark::Done;
    };
    // Every symbol serves as a start, because a cycle may lie among symbols that the first ones
    // never place.
    for (const Symbol& s : symbols)
      if (marks[s.className] == Mark::Unseen) visit(s);
  }

  // Adds to one total for the whole art, across files and symbols. Callers count before they
  // store, so the memory in use stays within the limit.
  void hold(const SourceLoc& where, uint64_t points) {
    heldPoints_ += points;
    if (heldPoints_ > kMaxHeldPoints) {
      fail(where, "the art holds more than " + std::to_string(kMaxHeldPoints) +
                      " path points, more than a package may");
    }
  }

  // A reference and not a copy, so the options must outlive the reader.
  const ReadOptions& options_;
  uint64_t heldPoints_ = 0;
  FontSet fonts_;
  // Held for the reader's whole life, since the nodes in ids_ point into these documents.
  std::vector<std::unique_ptr<Document>> docs_;
  std::map<std::string, Definition> ids_;
  std::vector<std::string> symbolOrder_;
  std::map<std::string, GradientDef> gradients_;
};

}  // namespace

// Each call uses a fresh reader, so no ids, gradients or point counts carry over from one call to
// the next.
ReadResult readSymbols(const std::vector<SvgSource>& sources, const ReadOptions& options) {
  Reader reader(options);
  return reader.run(sources);
}

}  // namespace dressup::pack

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/display/geometry.h"
#include "engine/display/look.h"
#include "tools/pack/model.h"
#include "tools/pack/svg_document.h"

// Styles: presentation attributes and the style attribute, inherited down the tree.
namespace dressup::pack::svg {

enum class PaintSource : uint8_t { None, Color, Url, CurrentColor };

struct PaintSpec {
  PaintSource source = PaintSource::None;
  display::Rgba color;
  std::string ref;  // gradient id, for Url
  std::optional<PaintSource> fallback;
  display::Rgba fallbackColor;
};

enum class Anchor : uint8_t { Start, Middle, End };

struct Style {
  PaintSpec fill{PaintSource::Color, display::Rgba{0, 0, 0, 255}, {}, {}, {}};
  PaintSpec stroke;
  double fillOpacity = 1, strokeOpacity = 1;
  double opacity = 1;  // the product of this element's and its groups' opacities
  display::FillRule fillRule = display::FillRule::NonZero;
  double strokeWidth = 1;
  display::LineCap cap = display::LineCap::Butt;
  display::LineJoin join = display::LineJoin::Miter;
  double miterLimit = 4;
  bool strokeFirst = false;  // paint-order with the stroke under the fill
  display::Rgba color{0, 0, 0, 255};
  bool visible = true;
  std::vector<std::string> fontFamilies;
  double fontSize = 16;
  int fontWeight = 400;
  Anchor anchor = Anchor::Start;
  bool preserveSpace = false;
};

// The style of `n` inside `parent`. `displayNone` tells that the element and its subtree are
// not drawn.
Style computeStyle(const Document& d, pugi::xml_node n, const Style& parent, bool& displayNone);

double parseOpacity(std::string_view value, const SourceLoc& where);
std::string lowerCase(std::string_view s);
display::Rgba withAlpha(display::Rgba c, double factor);

}  // namespace dressup::pack::svg

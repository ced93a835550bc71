#pragma once

#include <pugixml.hpp>

#include "engine/display/geometry.h"
#include "tools/pack/model.h"
#include "tools/pack/svg_document.h"
#include "tools/pack/svg_shapes.h"
#include "tools/pack/svg_styles.h"
#include "tools/pack/text.h"

// Text, laid out in the bundled fonts and kept as outlines.
namespace dressup::pack::svg {

class TextLayout {
 public:
  TextLayout(FontSet& fonts, Shapes& shapes);

  // Lays out a <text> with its <tspan>s and adds its outlines to `out`.
  void convert(const Document& d, pugi::xml_node n, const Style& style, const display::Matrix& ctm,
               StateItems& out);

 private:
  FontSet& fonts_;
  Shapes& shapes_;
};

}  // namespace dressup::pack::svg

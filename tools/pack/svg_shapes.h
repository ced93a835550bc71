#pragma once

#include <optional>
#include <string_view>

#include <pugixml.hpp>

#include "engine/display/geometry.h"
#include "engine/display/look.h"
#include "tools/pack/model.h"
#include "tools/pack/svg_document.h"
#include "tools/pack/svg_paint.h"
#include "tools/pack/svg_styles.h"

// Shapes: the outlines of the seven shape elements, painted and put in a state.
namespace dressup::pack::svg {

// path, rect, circle, ellipse, line, polyline, polygon.
bool isShapeElement(std::string_view name);
// The outline of a shape element in its own units; without verbs when it draws nothing.
display::Path outline(const Document& d, pugi::xml_node n, std::string_view name);
double lengthAttr(const Document& d, pugi::xml_node n, const char* attr, double fallback = 0);

class Shapes {
 public:
  Shapes(Paints& paints, PointBudget& budget);

  // Paints `local` with the style and adds it to `out` in the symbol's space. Gradients in
  // bounding-box units take `box`, else the outline's own bounds.
  void emit(const Document& d, pugi::xml_node n, display::Path local,
            std::optional<display::Rect> box, const Style& s, const display::Matrix& ctm,
            bool fillable, StateItems& out, std::optional<display::FillRule> rule = std::nullopt);

 private:
  Paints& paints_;
  PointBudget& budget_;
};

}  // namespace dressup::pack::svg

#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/look.h"
#include "tools/pack/svg_document.h"
#include "tools/pack/svg_styles.h"
#include "tools/pack/svg_values.h"

// Paints: colours, and gradients with their href chains resolved.
namespace dressup::pack::svg {

struct GradientDef {
  bool radial = false;
  bool userSpace = false;
  display::Matrix transform;
  display::Spread spread = display::Spread::Pad;
  NumberOrPercent x1{0, true}, y1{0, true}, x2{1, true}, y2{0, true};
  NumberOrPercent cx{0.5, true}, cy{0.5, true}, r{0.5, true}, fr{0, true};
  std::optional<NumberOrPercent> fx, fy;
  std::vector<display::GradientStop> stops;
};

class Paints {
 public:
  explicit Paints(const Definitions& definitions);

  // The paint of `spec` on a shape whose outline bounds are `box` (for bounding-box units), drawn
  // through `ctm`, at `alpha`.
  display::Paint resolve(const Document& d, const PaintSpec& spec, const Style& s, double alpha,
                         const std::optional<display::Rect>& box, const display::Matrix& ctm,
                         const SourceLoc& where);

 private:
  const GradientDef& gradient(const std::string& id);

  const Definitions& definitions_;
  std::map<std::string, GradientDef> gradients_;
};

}  // namespace dressup::pack::svg

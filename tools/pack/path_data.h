#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/display/look.h"

namespace dressup::pack {

struct PathDataError {
  size_t position = 0;  // character index into the path data
  std::string message;
};

struct [[nodiscard]] PathDataResult {
  display::Path path;  // in absolute coordinates; arcs become cubics, H/V/S/T become lines/curves
  std::optional<PathDataError> error;
};

// The whole SVG path data grammar. Unlike a browser, which draws up to the first error, the
// packer refuses the path: a broken outline in the art is better caught than half drawn.
PathDataResult parsePathData(std::string_view d);

// Appends the cubics of an SVG elliptical arc from `from` to `to` (endpoint parameterisation,
// radii scaled up when too small, a straight line when a radius is zero).
void appendArc(display::Path& path, display::Point from, double rx, double ry, double xAxisDegrees,
               bool largeArc, bool sweep, display::Point to);

// Exact bounds of the outline (curve extrema, not control points); nullopt for a path without
// points.
std::optional<display::Rect> pathBounds(const display::Path& path);

void transformPath(display::Path& path, const display::Matrix& m);

}  // namespace dressup::pack

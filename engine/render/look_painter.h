#pragma once

#include <cairo.h>

#include <optional>

#include "engine/display/geometry.h"
#include "engine/display/look.h"

namespace dressup::render {

// Matrices cairo can draw with: finite and invertible. A look under any other draws nothing.
bool drawableMatrix(const display::Matrix& m);
cairo_matrix_t toCairo(const display::Matrix& m);

// How a look's paints and strokes are drawn, shared by the painter and the SVG export:
// - a gradient with no extent to spread its stops over (a single stop, a singular matrix,
//   geometry that is not finite) paints its last stop's colour, as SVG viewers do;
bool paintsLastStopOnly(const display::Paint& gradient);
// - a stop's offset is held within 0..1 (0 when not finite) and, out of order, at the previous one;
double stopOffset(const display::GradientStop& stop, double previous);
// - the miter limit is at least 1, and 4 when it is not finite.
double drawnMiterLimit(const display::Stroke& stroke);

// Draws the look's shapes with cr's current matrix as the look-to-device transform, each fill,
// stroke and gradient colour passed through `color` first.
void paintLook(cairo_t* cr, const display::Look& look, const display::ColorTransform& color);

// Device-space box that holds what paintLook would touch under `m`, from the outlines flattened at
// load (no drawing library pass): nullopt when it draws nothing. Looks whose shapes were never
// flattened fall back to deviceExtents.
std::optional<display::Rect> outlineBox(cairo_t* scratch, const display::Look& look,
                                        const display::Matrix& m);

// Device-space box of what paintLook would touch under `m`; nullopt when it draws nothing.
// `scratch` is any context; its state is saved and restored.
std::optional<display::Rect> deviceExtents(cairo_t* scratch, const display::Look& look,
                                           const display::Matrix& m);

}  // namespace dressup::render

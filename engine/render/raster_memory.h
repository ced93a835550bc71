#pragma once

// Memory for large rasters and frames. On the Linux desktop a large one gets a mapping of its own,
// aligned and marked for huge pages: a cold 4K frame otherwise takes tens of thousands of page
// faults across the painting threads. Elsewhere, and for small ones, cairo allocates as usual.

#include "engine/render/cairo_handles.h"

namespace dressup::render {

// A cleared ARGB32 image surface (an error surface where cairo refuses the size).
SurfacePtr newRaster(int width, int height);

}  // namespace dressup::render

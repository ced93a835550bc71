#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "engine/render/renderer.h"

namespace dressup::render {

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};

using ContextPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoDeleter>;

// The serial tells one image from another even when a new one reuses a freed one's memory, so the
// renderer never mistakes a fresh target for the one it drew the previous frame into.
struct Image::Impl {
  SurfacePtr surface;
  int width = 0;
  int height = 0;
  uint64_t serial = 0;
};

inline cairo_surface_t* surfaceOf(Image& image) {
  return image.impl().surface.get();
}

}  // namespace dressup::render

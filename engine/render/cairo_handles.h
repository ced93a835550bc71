/*
 * Gives cairo's contexts, surfaces and patterns single owners that release them through one
 * deleter, and defines the state that an Image holds.
 */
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

struct Image::Impl {
  SurfacePtr surface;
  int width = 0;
  int height = 0;
  display::Serial serial;
};

// The cairo surface behind an image, for the renderer's own files.
struct ImageSurface {
  static cairo_surface_t* of(Image& image) { return image.impl_->surface.get(); }
};

// The image keeps ownership of the surface. It must not have been moved from, as its impl_ is used
// here unchecked.
inline cairo_surface_t* surfaceOf(Image& image) {
  return ImageSurface::of(image);
}

}  // namespace dressup::render

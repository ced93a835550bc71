/*
 * Keeps premultiplied 32-bit pixels in a cairo image surface, either allocated here or laid over
 * memory the caller supplies. The size is held beside the surface, and an unusable size or surface
 * ends as a 0 by 0 image. Readers go through pixels(), which flushes cairo first so that finished
 * drawing is in memory. A moved-from image has no impl_ and answers zero or null.
 */
#include <cstring>

#include "engine/platform/pixels.h"
#include "engine/render/cairo_handles.h"
#include "engine/render/png_writer.h"
#include "engine/render/raster_memory.h"

namespace dressup::render {
namespace {

// cairo refuses sizes beyond this; a refused size gives an empty image instead of an error surface.
constexpr int kMaxSide = 32767;

}  // namespace

Image::Image(int width, int height) : impl_(std::make_unique<Impl>()) {
  // One bad side empties both: 40000 by 10 becomes 0 by 0.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) width = height = 0;
  impl_->surface = newRaster(width, height);
  impl_->width = width;
  impl_->height = height;
}

// The surface borrows the caller's memory without copying or freeing it, so the memory must
// outlive the image's use of it.
Image Image::over(uint8_t* pixels, int width, int height, int stride) {
  Image image(0, 0);
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return image;
  SurfacePtr s(
      cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride));
  // cairo reports a stride it cannot use, such as one too short for the width, through the status.
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return image;
  image.impl_->surface = std::move(s);
  image.impl_->width = width;
  image.impl_->height = height;
  return image;
}

bool Image::moveInto(uint8_t* pixels, int stride) {
  const int w = width(), h = height();
  // Zero width covers both an empty and a moved-from image.
  if (!pixels || w == 0 || stride < w * 4) return false;
  SurfacePtr s(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, w, h, stride));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return false;
  // Read while the old surface still owns these pixels; it is released only once the copy is done.
  // Any failure before this leaves the image as it was.
  const uint8_t* from = this->pixels();
  const int fromStride = this->stride();
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels + static_cast<size_t>(y) * stride,
                from + static_cast<size_t>(y) * fromStride, static_cast<size_t>(w) * 4);
  // The rows were written behind cairo's back, so it must forget anything it held about them.
  cairo_surface_mark_dirty(s.get());
  impl_->surface = std::move(s);
  return true;
}

Image::~Image() = default;
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;

int Image::width() const {
  return impl_ ? impl_->width : 0;
}
int Image::height() const {
  return impl_ ? impl_->height : 0;
}
uint64_t Image::serial() const {
  return impl_ ? impl_->serial.value() : 0;
}
int Image::stride() const {
  return impl_ ? cairo_image_surface_get_stride(impl_->surface.get()) : 0;
}

const uint8_t* Image::pixels() const {
  if (!impl_) return nullptr;
  cairo_surface_flush(impl_->surface.get());
  return cairo_image_surface_get_data(impl_->surface.get());
}

uint8_t* Image::pixels() {
  if (!impl_) return nullptr;
  cairo_surface_flush(impl_->surface.get());
  return cairo_image_surface_get_data(impl_->surface.get());
}

platform::ImageView Image::view() const {
  return {pixels(), width(), height(), stride()};
}

display::Rgba Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return {0, 0, 0, 0};
  const uint8_t* p = pixels() + static_cast<size_t>(y) * stride() + static_cast<size_t>(x) * 4;
  // The bytes lie blue, green, red, alpha: 10 20 30 ff in hex gives ff302010, whose red is 30.
  uint32_t argb = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  uint8_t a = argb >> 24;
  // With zero alpha there is no colour to recover.
  if (a == 0) return {0, 0, 0, 0};
  return {platform::unpremultiplied((argb >> 16) & 0xff, a),
          platform::unpremultiplied((argb >> 8) & 0xff, a),
          platform::unpremultiplied(argb & 0xff, a), a};
}

}  // namespace dressup::render

#pragma once

// Memory for large rasters and frames. On the Linux desktop a large one gets a mapping of its own,
// aligned and marked for huge pages: a cold 4K frame otherwise takes tens of thousands of page
// faults across the painting threads. Elsewhere, and for small ones, the heap serves as usual.

#include <cstddef>

#include "engine/render/cairo_handles.h"

namespace dressup::render {

// A cleared ARGB32 image surface (an error surface where cairo refuses the size).
SurfacePtr newRaster(int width, int height);

// Memory for pixels, aligned for any of them, uncleared; null `data()` when it cannot be had.
class PixelBlock {
 public:
  PixelBlock() = default;
  explicit PixelBlock(size_t bytes);
  // A large block as a mapping of its own, which comes cleared; empty where none is made.
  static PixelBlock cleared(size_t bytes);
  ~PixelBlock();
  PixelBlock(PixelBlock&& other) noexcept;
  PixelBlock& operator=(PixelBlock&& other) noexcept;
  unsigned char* data() const { return data_; }
  size_t bytes() const { return bytes_; }

 private:
  PixelBlock(unsigned char* data, size_t bytes, bool mapped)
      : data_(data), bytes_(bytes), mapped_(mapped) {}
  void release();
  unsigned char* data_ = nullptr;
  size_t bytes_ = 0;
  bool mapped_ = false;
};

}  // namespace dressup::render

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/renderer.h"

namespace dressup::render {

// A rectangle of opaque pixels kept as runs of one value along each row. Flat art fills most of
// a row with a few colours, so a screen-sized backdrop takes well under a megabyte this way, and
// filling runs into a frame costs less than copying the pixels would.
class PixelRuns {
 public:
  // The runs of `rect` within ARGB32 pixels at `data` (rows `stride` bytes apart); nullopt when
  // they would take more than `maxBytes`.
  static std::optional<PixelRuns> encode(const uint8_t* data, int stride, const IntRect& rect,
                                         size_t maxBytes);

  const IntRect& rect() const { return rect_; }
  size_t bytes() const;
  // Writes the part of the rectangle that `part` covers into an ARGB32 image, the rectangle's
  // top-left corner at (x, y) of it; `part` is in the image's pixels and lies within the
  // rectangle so placed.
  void fill(uint8_t* data, int stride, int x, int y, const IntRect& part) const;

 private:
  struct Run {
    uint32_t pixel;
    uint32_t count;
  };
  IntRect rect_;
  std::vector<uint32_t> rowStart_;  // rect_.height + 1 indices into runs_
  std::vector<Run> runs_;
};

}  // namespace dressup::render

/*
 * Turns a rectangle of pixels into runs of equal value and paints any part of it back. Encoding
 * scans row by row and gives up once the runs outgrow the byte limit; filling walks a row's runs
 * from its left edge and clips each to the wanted columns.
 */
#include "engine/render/pixel_runs.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dressup::render {
namespace {

// Most runs are long: they are written sixteen bytes at a time where the processor can.
void fillPixels(uint32_t* out, int count, uint32_t pixel) {
#if defined(__SSE2__)
  // Unaligned stores, since a run may start at any pixel; the last 0 to 3 pixels are left to the
  // plain fill.
  const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
  for (; count >= 4; count -= 4, out += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
#endif
  std::fill(out, out + count, pixel);
}

}  // namespace

std::optional<PixelRuns> PixelRuns::encode(const uint8_t* data, int stride, const IntRect& rect,
                                           size_t maxBytes) {
  if (!data || rect.width <= 0 || rect.height <= 0) return std::nullopt;
  PixelRuns out;
  out.rect_ = rect;
  out.rowStart_.reserve(static_cast<size_t>(rect.height) + 1);
  // A run takes 8 bytes, so a limit of 1000 allows 125.
  const size_t mostRuns = maxBytes / sizeof(Run);
  for (int y = 0; y < rect.height; ++y) {
    out.rowStart_.push_back(static_cast<uint32_t>(out.runs_.size()));
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(rect.y + y) *
                                                                   static_cast<size_t>(stride)) +
                      rect.x;
    for (int x = 0; x < rect.width;) {
      const uint32_t pixel = row[x];
      const int start = x;
      while (x < rect.width && row[x] == pixel) ++x;
      if (out.runs_.size() >= mostRuns) return std::nullopt;
      out.runs_.push_back({pixel, static_cast<uint32_t>(x - start)});
    }
  }
  // The closing entry gives the last row an end, so each row's runs lie between two neighbouring
  // indices.
  out.rowStart_.push_back(static_cast<uint32_t>(out.runs_.size()));
  if (out.bytes() > maxBytes) return std::nullopt;
  out.runs_.shrink_to_fit();
  return out;
}

size_t PixelRuns::bytes() const {
  return rowStart_.capacity() * sizeof(uint32_t) + runs_.capacity() * sizeof(Run);
}

void PixelRuns::fill(uint8_t* data, int stride, int x, int y, const IntRect& part) const {
  // With the rectangle placed at x = 10, a part from 15 of width 20 covers columns 5 to 25; a run
  // over columns 0 to 8 is then written from 5 to 8.
  const int x0 = part.x - x, x1 = part.x + part.width - x;  // in the rectangle's columns
  for (int row = part.y - y; row < part.y + part.height - y; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row + y) *
                                                       static_cast<size_t>(stride)) +
                x;
    int at = 0;
    for (uint32_t i = rowStart_[static_cast<size_t>(row)];
         i < rowStart_[static_cast<size_t>(row) + 1] && at < x1; ++i) {
      const int end = at + static_cast<int>(runs_[i].count);
      const int from = std::max(at, x0), to = std::min(end, x1);
      if (from < to) fillPixels(out + from, to - from, runs_[i].pixel);
      at = end;
    }
  }
}

}  // namespace dressup::render

#pragma once

#include <algorithm>
#include <cstdint>

namespace dressup::platform {

// A premultiplied colour channel (as in ImageView) made straight again, to the nearest step;
// 0 where the pixel is fully transparent, which has no colour.
inline uint8_t unpremultiplied(uint32_t channel, uint32_t alpha) {
  if (alpha == 0) return 0;
  return static_cast<uint8_t>(std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

}  // namespace dressup::platform

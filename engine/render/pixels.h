#pragma once

#include <algorithm>
#include <cstdint>

namespace dressup::render {

// A premultiplied colour channel made straight again, to the nearest step; alpha is not 0.
inline uint8_t unpremultiplied(uint32_t channel, uint32_t alpha) {
  return static_cast<uint8_t>(std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

}  // namespace dressup::render

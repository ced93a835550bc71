#pragma once

// JPEG encoding with TurboJPEG: baseline JPEG, 4:4:4 (no chroma subsampling), so that the thin
// outlines of the art keep their colour at quality 100.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/platform/services.h"

namespace dressup::platform {

class TurboJpegEncoder final : public JpegEncoder {
 public:
  TurboJpegEncoder();
  ~TurboJpegEncoder() override;

  // The image is premultiplied BGRA; translucent pixels are un-premultiplied first (JPEG has no
  // alpha, so a pixel keeps its straight colour). Refuses an empty or malformed image and a
  // quality outside 1..100.
  std::optional<std::vector<uint8_t>> encode(const ImageView& image, int quality) override;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;  // created at the first encode
};

}  // namespace dressup::platform

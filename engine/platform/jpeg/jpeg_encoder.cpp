/*
 * Compresses a premultiplied BGRA image to JPEG bytes in memory, giving nullopt for refused input
 * or a library failure. The compressor is made on first use and kept for later calls, so calls on
 * one encoder must not overlap. Opaque images go to TurboJPEG in place; others pass through a
 * straight-colour copy first.
 */
#include "engine/platform/jpeg/jpeg_encoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <limits>

#include "engine/platform/pixels.h"

namespace dressup::platform {

struct TurboJpegEncoder::Handle {
  struct Destroy {
    void operator()(void* h) const { tjDestroy(h); }
  };
  std::unique_ptr<void, Destroy> compressor;
};

namespace {

struct TjFree {
  void operator()(unsigned char* p) const { tjFree(p); }
};

// At alpha 255 premultiplied and straight colours are equal, so such an image needs no copy.
bool fullyOpaque(const ImageView& image) {
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels + static_cast<size_t>(y) * image.stride;
    for (int x = 0; x < image.width; ++x) {
      if (row[4 * x + 3] != 255) return false;
    }
  }
  return true;
}

// A tightly packed copy with straight colours.
std::vector<uint8_t> straightCopy(const ImageView& image) {
  std::vector<uint8_t> out(static_cast<size_t>(image.width) * image.height * 4);
  uint8_t* dst = out.data();
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.pixels + static_cast<size_t>(y) * image.stride;
    for (int x = 0; x < image.width; ++x, src += 4, dst += 4) {
      // For example, 50 at alpha 100 becomes 128; a fully transparent pixel becomes black.
      for (int c = 0; c < 3; ++c) dst[c] = unpremultiplied(src[c], src[3]);
      dst[3] = 255;
    }
  }
  return out;
}

}  // namespace

TurboJpegEncoder::TurboJpegEncoder() = default;
// Defined here because destroying the unique_ptr needs the complete Handle type.
TurboJpegEncoder::~TurboJpegEncoder() = default;

std::optional<std::vector<uint8_t>> TurboJpegEncoder::encode(const ImageView& image, int quality) {
  if (quality < 1 || quality > 100) return std::nullopt;
  if (!image.pixels || image.width <= 0 || image.height <= 0) return std::nullopt;
  // JPEG frames are limited to 65535 pixels a side.
  if (image.width > 65535 || image.height > 65535) return std::nullopt;
  if (image.stride < image.width * 4) return std::nullopt;

  if (!handle_) {
    handle_ = std::make_unique<Handle>();
    handle_->compressor.reset(tjInitCompress());
  }
  if (!handle_->compressor) return std::nullopt;

  // Declared outside the branch so that the copy outlives the compress call that reads it.
  std::vector<uint8_t> straight;
  const uint8_t* pixels = image.pixels;
  int stride = image.stride;
  if (!fullyOpaque(image)) {
    straight = straightCopy(image);
    pixels = straight.data();
    stride = image.width * 4;
  }

  // A null pointer makes TurboJPEG allocate the output itself, which must then be released with
  // tjFree.
  unsigned char* raw = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(handle_->compressor.get(), pixels, image.width, stride, image.height,
                             TJPF_BGRA, &raw, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
  // Takes ownership before the result is tested, so the early return frees the buffer too.
  std::unique_ptr<unsigned char, TjFree> buffer(raw);
  if (rc != 0 || !buffer || size == 0) return std::nullopt;
  return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

}  // namespace dressup::platform

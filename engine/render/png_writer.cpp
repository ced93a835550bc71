#include "engine/render/png_writer.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/platform/pixels.h"

namespace dressup::render {
namespace {

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

uint32_t pixelAt(const platform::ImageView& image, int x, int y) {
  uint32_t p;
  std::memcpy(&p, image.pixels + static_cast<size_t>(y) * image.stride + x * 4, 4);
  return p;
}

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out.insert(out.end(), data, data + size);
}

bool opaque(const platform::ImageView& image) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((pixelAt(image, x, y) >> 24) != 0xff) return false;
  return true;
}

}  // namespace

std::vector<uint8_t> encodePng(const platform::ImageView& image) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return {};
  // On the heap: the pointer does not change between setjmp and a longjmp, what it holds may.
  const auto encoded = std::make_unique<std::vector<uint8_t>>();
  const bool rgb = opaque(image);
  const int channels = rgb ? 3 : 4;
  std::vector<png_byte> row(static_cast<size_t>(image.width) * channels);

  PngWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!w.png) return {};
  w.info = png_create_info_struct(w.png);
  if (!w.info) return {};
  // libpng reports errors by longjmp; nothing with a destructor is created past this point. The
  // sink only grows a vector made before it.
  if (setjmp(png_jmpbuf(w.png))) return {};
  png_set_write_fn(w.png, encoded.get(), appendBytes, nullptr);
  png_set_IHDR(w.png, w.info, image.width, image.height, 8,
               rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(w.png, 1);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(w.png, w.info);
  for (int y = 0; y < image.height; ++y) {
    png_byte* out = row.data();
    for (int x = 0; x < image.width; ++x, out += channels) {
      const uint32_t p = pixelAt(image, x, y), a = p >> 24;
      uint8_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (a != 0xff && a != 0) {
        r = platform::unpremultiplied(r, a);
        g = platform::unpremultiplied(g, a);
        b = platform::unpremultiplied(b, a);
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
      if (!rgb) out[3] = static_cast<png_byte>(a);
    }
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, nullptr);
  return std::move(*encoded);
}

}  // namespace dressup::render

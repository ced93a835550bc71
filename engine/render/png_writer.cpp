/*
 * Encodes premultiplied pixels as PNG through libpng, into a vector in memory. The header goes out
 * on construction, rows are then converted and compressed one by one in order, and the end is
 * written once the row count matches the height. A single failure flag, once set, makes later
 * calls fail too.
 */
#include "engine/render/png_writer.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/platform/pixels.h"

namespace dressup::render {
namespace {

uint32_t pixelAt(const platform::ImageView& image, int x, int y) {
  uint32_t p;
  // Copied into a native 32-bit value, so the shifts that pick out channels hold for either byte
  // order.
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

struct PngRows::Impl {
  png_structp png = nullptr;
  png_infop info = nullptr;
  int width = 0, height = 0, written = 0;
  bool alpha = false;
  bool failed = false;
  std::vector<uint8_t> encoded;
  std::vector<png_byte> row;
  // libpng accepts null here, which covers a size refused before anything was created.
  ~Impl() { png_destroy_write_struct(&png, &info); }
};

PngRows::PngRows(int width, int height, bool alpha) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.width = width;
  d.height = height;
  d.alpha = alpha;
  d.failed = width <= 0 || height <= 0;
  if (d.failed) return;
  d.row.resize(static_cast<size_t>(width) * (alpha ? 4 : 3));
  d.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (d.png) d.info = png_create_info_struct(d.png);
  if (!d.png || !d.info) {
    d.failed = true;
    return;
  }
  // libpng reports errors by longjmp, back into whichever call set it last; nothing with a
  // destructor is created past these points. The sink only grows a vector made before.
  if (setjmp(png_jmpbuf(d.png))) {
    d.failed = true;
    return;
  }
  png_set_write_fn(d.png, &d.encoded, appendBytes, nullptr);
  png_set_IHDR(d.png, d.info, width, height, 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(d.png, 1);
  // Sub stores each byte as its difference from the same channel one pixel to the left, so flat
  // colour becomes zeros.
  png_set_filter(d.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(d.png, d.info);
}

PngRows::~PngRows() = default;

bool PngRows::add(const platform::ImageView& rows) {
  Impl& d = *impl_;
  // The height is checked before any row is written: with 96 of 100 rows in, a view of 8 is
  // refused whole.
  if (d.failed || !rows.pixels || rows.width != d.width || rows.height > d.height - d.written)
    return d.failed = true, false;
  // Set anew in each call, because the jump point of an earlier call lies in a stack frame that is
  // gone.
  if (setjmp(png_jmpbuf(d.png))) return d.failed = true, false;
  const int channels = d.alpha ? 4 : 3;
  for (int y = 0; y < rows.height; ++y) {
    png_byte* out = d.row.data();
    for (int x = 0; x < rows.width; ++x, out += channels) {
      const uint32_t p = pixelAt(rows, x, y), a = p >> 24;
      uint8_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (a != 0xff) {
        if (!d.alpha) return d.failed = true, false;
        // PNG wants straight colour. Alpha 0 leaves nothing to divide by, so those channels go out
        // as stored.
        if (a != 0) {
          r = platform::unpremultiplied(r, a);
          g = platform::unpremultiplied(g, a);
          b = platform::unpremultiplied(b, a);
        }
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
      if (d.alpha) out[3] = static_cast<png_byte>(a);
    }
    png_write_row(d.png, d.row.data());
    ++d.written;
  }
  return true;
}

std::vector<uint8_t> PngRows::finish() {
  Impl& d = *impl_;
  if (d.failed || d.written != d.height) return {};
  if (setjmp(png_jmpbuf(d.png))) return {};
  png_write_end(d.png, nullptr);
  // Also makes a second call return empty.
  d.failed = true;  // nothing more goes in
  return std::move(d.encoded);
}

std::vector<uint8_t> encodePng(const platform::ImageView& image) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return {};
  // The colour type belongs to the header, so the whole image is scanned before the first row is
  // encoded.
  PngRows rows(image.width, image.height, !opaque(image));
  // The result can be ignored: a failure here makes the next call return empty.
  rows.add(image);
  return rows.finish();
}

}  // namespace dressup::render

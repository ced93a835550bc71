/*
 * Encodes small synthetic pictures and decodes them again with TurboJPEG to see whether size,
 * colours and sampling survive. TestImage builds the padded BGRA input and lends it out as a view,
 * and decode() turns the result into tightly packed RGB for comparison. JPEG loses detail even at
 * full quality, so colours are compared within a tolerance. Malformed views and quality values
 * must give no result.
 */
#include "engine/platform/jpeg/jpeg_encoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dressup::platform {
namespace {

// A premultiplied BGRA image with padding at the end of each row, so that a wrong stride shows.
struct TestImage {
  int width, height, stride;
  std::vector<uint8_t> bytes;

  // A width of 64 gives rows of 64 * 4 + 12 = 268 bytes. The fill makes the padding grey, so
  // reading it as pixels changes the colours.
  TestImage(int w, int h) : width(w), height(h), stride(w * 4 + 12), bytes(stride * h, 0x7f) {}
  uint8_t* at(int x, int y) { return bytes.data() + y * stride + x * 4; }
  // Stores the values as given, in blue, green, red order; for a translucent pixel the caller
  // passes colours already multiplied by alpha.
  void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    uint8_t* p = at(x, y);
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
  }
  ImageView view() const { return {bytes.data(), width, height, stride}; }
};

// Empty rgb means that decoding failed, so tests check for that before they call at().
struct Decoded {
  int width = 0, height = 0, subsampling = -1;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return rgb.data() + (y * width + x) * 3; }
};

Decoded decode(const std::vector<uint8_t>& jpeg) {
  Decoded d;
  tjhandle h = tjInitDecompress();
  int colorspace = 0;
  // The header comes first because its size determines the buffer. Pitch 0 in the second call
  // means rows without padding, as at() expects.
  if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &d.width, &d.height, &d.subsampling,
                          &colorspace) == 0) {
    d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
    if (tjDecompress2(h, jpeg.data(), jpeg.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB,
                      TJFLAG_ACCURATEDCT) != 0) {
      d.rgb.clear();
    }
  }
  tjDestroy(h);
  return d;
}

TEST(TurboJpegEncoder, KeepsSizeAndColoursAtFullQualityWithoutSubsampling) {
  // Hard-edged blocks of saturated colours: chroma subsampling or a low quality blurs them.
  TestImage image(64, 48);
  const uint8_t palette[4][3] = {{255, 0, 0}, {0, 160, 255}, {255, 255, 255}, {20, 200, 40}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Blocks of 3 by 5 pixels put edges inside the 2-pixel pairs that subsampling would average.
      // Pixel (7,12) has 7/3 + 12/5 = 2 + 2 = 4, which wraps to entry 0, red.
      const uint8_t* c = palette[((x / 3) + (y / 5)) % 4];
      image.set(x, y, c[0], c[1], c[2]);
    }
  }
  TurboJpegEncoder encoder;
  auto jpeg = encoder.encode(image.view(), 100);
  ASSERT_TRUE(jpeg);
  ASSERT_GE(jpeg->size(), 4u);
  // FF D8 is the marker that starts a JPEG stream.
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);

  Decoded d = decode(*jpeg);
  ASSERT_EQ(d.width, 64);
  ASSERT_EQ(d.height, 48);
  EXPECT_EQ(d.subsampling, TJSAMP_444);
  ASSERT_FALSE(d.rgb.empty());
  int worst = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The source is BGRA and the decoded picture RGB, so index 0 of one is compared with index 2
      // of the other.
      const uint8_t* src = image.at(x, y);
      const uint8_t* out = d.at(x, y);
      worst = std::max(
          {worst, std::abs(out[0] - src[2]), std::abs(out[1] - src[1]), std::abs(out[2] - src[0])});
    }
  }
  EXPECT_LE(worst, 6);

  // The encoder keeps its TurboJPEG handle; a second picture comes out the same.
  EXPECT_EQ(encoder.encode(image.view(), 100), jpeg);
}

TEST(TurboJpegEncoder, TranslucentPixelsKeepTheirStraightColour) {
  TestImage image(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) image.set(x, y, 100, 50, 0, 128);  // premultiplied (200, 100, 0)
  }
  auto jpeg = TurboJpegEncoder().encode(image.view(), 100);
  ASSERT_TRUE(jpeg);
  Decoded d = decode(*jpeg);
  ASSERT_FALSE(d.rgb.empty());
  // Dividing by alpha gives 100 * 255 / 128 = 199.2 for red and 50 * 255 / 128 = 99.6 for green.
  // Leaving out that step would give 100 and 50.
  EXPECT_NEAR(d.at(8, 8)[0], 199, 3);
  EXPECT_NEAR(d.at(8, 8)[1], 100, 3);
  EXPECT_NEAR(d.at(8, 8)[2], 0, 3);
}

TEST(TurboJpegEncoder, RefusesMalformedInput) {
  TestImage image(8, 8);
  // The view only points into the image, which therefore has to outlive the cases built from it.
  const ImageView good = image.view();
  struct Case {
    std::string name;
    ImageView view;
    int quality;
  };
  const Case cases[] = {
      {"no pixels", {nullptr, 8, 8, good.stride}, 100},
      {"zero width", {good.pixels, 0, 8, good.stride}, 100},
      {"negative height", {good.pixels, 8, -1, good.stride}, 100},
      {"stride shorter than a row", {good.pixels, 8, 8, 8 * 4 - 1}, 100},
      {"quality 0", good, 0},
      {"quality 101", good, 101},
  };
  TurboJpegEncoder encoder;
  for (const Case& c : cases) EXPECT_FALSE(encoder.encode(c.view, c.quality)) << c.name;
  // Quality 1 is the lowest accepted value, and the same encoder still works after all the
  // refusals.
  EXPECT_TRUE(encoder.encode(good, 1));
}

}  // namespace
}  // namespace dressup::platform

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/platform/files/file_writer.h"
#include "engine/platform/services.h"

namespace dressup::render {

// Encodes premultiplied ARGB32 pixels as a PNG: RGB when every pixel is opaque, else RGBA. Tuned
// for flat art: fast deflate with the Sub filter, which keeps large screens quick to save. Empty
// for an empty image or a failure.
std::vector<uint8_t> encodePng(const platform::ImageView& image);

// A PNG encoded a few rows at a time, for a picture that is never held whole: the bytes
// encodePng gives for the same pixels and colour type.
class PngRows {
 public:
  // RGBA with `alpha`, else RGB, which takes opaque pixels only.
  PngRows(int width, int height, bool alpha);
  ~PngRows();
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  // The next rows, as many as the view holds, of the width given. False, then and from then on,
  // when anything failed: another width, more rows than the height, a pixel that is not opaque
  // in RGB, the encoder.
  bool add(const platform::ImageView& rows);
  // The encoded bytes once every row is in; empty after a failure or with rows missing.
  std::vector<uint8_t> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The PNG through the whole-or-nothing writer (not in the browser build, which writes no files).
platform::WriteResult writePng(const platform::ImageView& image, const std::filesystem::path& path);

}  // namespace dressup::render

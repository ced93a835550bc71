#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/platform/files/file_writer.h"
#include "engine/platform/services.h"

namespace dressup::render {

// Encodes premultiplied ARGB32 pixels as a PNG: RGB when every pixel is opaque, else RGBA. Tuned
// for flat art: fast deflate with the Sub filter, which keeps large screens quick to save. Empty
// for an empty image or a failure.
std::vector<uint8_t> encodePng(const platform::ImageView& image);

// The PNG through the whole-or-nothing writer (not in the browser build, which writes no files).
platform::WriteResult writePng(const platform::ImageView& image, const std::filesystem::path& path);

}  // namespace dressup::render

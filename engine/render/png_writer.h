#pragma once

#include <filesystem>

#include "engine/platform/services.h"

namespace dressup::render {

// Writes premultiplied ARGB32 pixels as a PNG: RGB when every pixel is opaque, else RGBA. Tuned
// for flat art: fast deflate with the Sub filter, which keeps large screens quick to save.
bool writePng(const platform::ImageView& image, const std::filesystem::path& path);

}  // namespace dressup::render

/*
 * Encodes a picture in memory first and hands the finished bytes to the atomic file writer, so an
 * empty image or a failed encoding returns an error message before the path is used at all.
 */
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"

namespace dressup::render {

platform::WriteResult writePng(const platform::ImageView& image,
                               const std::filesystem::path& path) {
  const std::vector<uint8_t> encoded = encodePng(image);
  if (encoded.empty())
    return {false, "no picture to write (an empty image, or the encoder failed)"};
  return platform::writeFileAtomically(path, encoded);
}

platform::WriteResult Image::savePng(const std::filesystem::path& path) const {
  if (width() == 0 || height() == 0) return {false, "no picture to write (an empty image)"};
  return writePng(view(), path);
}

}  // namespace dressup::render

#pragma once

// Text to outlines: HarfBuzz sets the glyphs (kerning and ligatures from the font's tables),
// FreeType gives their outlines in font units, scaled to the requested size here.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/look.h"
#include "tools/pack/svg_values.h"

namespace dressup::pack {

struct TextRun {
  display::Path path;  // pen at the origin, baseline at y = 0, y pointing down
  double advance = 0;  // pen advance in user units
};

class FontSet {
 public:
  // Fonts are looked for in `dir` (*.ttf, *.otf) the first time that text is set.
  explicit FontSet(std::filesystem::path dir);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // Families in order of preference (CSS font-family, names compared without case); when none of
  // them is bundled, the bundled family is used. The weight picks the nearest face, heavier
  // first from 500 up (so 600 takes Bold over Medium), lighter first below.
  Parsed<TextRun> layout(std::string_view utf8, const std::vector<std::string>& families,
                         int weight, double size);

  // The file of the face that `layout` would use; empty when there is none.
  std::filesystem::path pick(const std::vector<std::string>& families, int weight);

 private:
  struct Face;
  bool load(std::string& error);
  Face* choose(const std::vector<std::string>& families, int weight);

  std::filesystem::path dir_;
  bool loaded_ = false;
  std::string loadError_;
  struct Library;
  std::unique_ptr<Library> library_;
  std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace dressup::pack

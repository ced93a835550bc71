// SVG text into the packer: the reader (XML, paths, colours, gradients, transforms, text outlined
// with the bundled font), then the package writer, and the loader on what it wrote, as `pack`
// does. The stage fixture's symbols come along so that placements have something to name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/loader.h"
#include "tools/pack/package_writer.h"
#include "tools/pack/svg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dressup;
  std::vector<pack::SvgSource> sources(1);
  sources[0].name = "fuzz.svg";
  sources[0].text.assign(reinterpret_cast<const char*>(data), size);
  pack::ReadOptions options;
  options.fontsDir = DRESSUP_FONTS_DIR;
  pack::ReadResult read = pack::readSymbols(sources, options);
  if (!read || read.symbols.empty()) return 0;
  pack::Scene scene;
  scene.rootClass = read.symbols.front().className;
  scene.symbols = std::move(read.symbols);
  const std::vector<uint8_t> bytes = pack::writeScenePackage(scene);
  (void)content::parsePackage(bytes);
  return 0;
}

// Any bytes: parse, and when a package comes out, check it against a contract, build its whole
// tree, tick it, and query it the way the game and the renderer do. Byte entries are loaded as
// packages too, as the wrapper loads the scene it carries.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/content/contract.h"
#include "engine/content/loader.h"
#include "engine/display/stage.h"

namespace {

using namespace dressup;

const content::Contract& contract() {
  static const content::Contract parsed = [] {
    std::vector<std::string> errors;
    return content::parseContract(
               "root Scene\nsound TitleMusic\nclass Scene states>=2\n"
               "  child doll/eyes/eye{01..02} class=Eye empty=1\n  child ok button\n",
               "fuzz.txt", errors)
        .value();
  }();
  return parsed;
}

void exercise(const display::LibraryPtr& library, int nesting) {
  content::checkContract(*library, contract());
  display::Stage stage;
  display::ViewRef root = stage.instantiate(library, library->root, stage.root());
  for (int i = 0; i < 3 && stage.anyPlaying(); ++i) stage.tick();
  (void)root.bounds();
  (void)stage.hitTarget({400, 300});
  stage.pointerDown({100, 100});
  stage.pointerUp({100, 100});
  if (nesting > 0) {
    for (const auto& [name, bytes] : library->bytes) {
      if (auto inner = content::parsePackage(bytes)) exercise(inner.library, nesting - 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const content::LoadResult result = content::parsePackage(std::span(data, size));
  if (result) exercise(result.library, 1);
  return 0;
}

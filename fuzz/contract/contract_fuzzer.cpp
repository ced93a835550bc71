// Contract text into the parser, and what it accepts checked against the fixture package, whose
// classes, names and states the dictionary spells.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/contract.h"
#include "engine/content/loader.h"
#include "tests/content/fixture.h"

namespace {

using namespace dressup;

const display::Library& fixtureLibrary() {
  static const display::LibraryPtr library =
      content::parsePackage(content::fixture::pack(content::fixture::scenePackage())).library;
  return *library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const auto contract = content::parseContract(text, "fuzz.txt", errors);
  if (contract) (void)content::checkContract(fixtureLibrary(), *contract);
  return 0;
}

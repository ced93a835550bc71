#pragma once

// The browser's copy of the game package: the same wrapper and scene with every sound left
// empty, and each sound as a file of its own that the page fetches once the game is showing. The
// package format and the desktop's package stay as they are.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace dressup::pack {

struct ApartSound {
  std::string name;
  std::vector<uint8_t> encoded;
};

struct SoundsApart {
  std::vector<uint8_t> package;  // the wrapper with its scene's sounds left empty
  std::vector<ApartSound> sounds;
  std::string error;  // why the wrapper cannot be taken apart; then nothing else is set
  explicit operator bool() const { return error.empty(); }
};

// Takes the sounds out of a wrapper package as `pack` writes it. Refuses a sound whose name
// cannot be a file name, and a wrapper that holds more than its scene.
SoundsApart takeSoundsApart(std::span<const uint8_t> wrapper);

// Reads the wrapper at `in`, writes the package without sounds to `out` and each sound to
// `soundDir`/NAME.ogg. Nothing is written unless every check passes.
bool writeSoundsApart(const std::filesystem::path& in, const std::filesystem::path& out,
                      const std::filesystem::path& soundDir, std::string& error);

}  // namespace dressup::pack

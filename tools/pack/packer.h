#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/pack/model.h"

namespace dressup::pack {

struct PackOptions {
  std::filesystem::path assetsDir;  // holds art/*.svg, sound/*.ogg, fonts/
  std::filesystem::path scenePath;  // the game-scene package
  std::filesystem::path appliPath;  // the wrapper that the game loads
  std::string rootClass = "StageRoot";
  float frameRate = 24;
  float stageWidth = 800;
  float stageHeight = 600;
  std::optional<std::filesystem::path> contractPath;
};

struct [[nodiscard]] SceneResult {
  Scene scene;
  std::map<std::string, SourceLoc> definedAt;  // class -> where its <symbol> is
  std::vector<std::string> errors;             // `file:line: what`
  explicit operator bool() const { return errors.empty(); }
};

// Reads assets/ into a scene; writes nothing.
SceneResult readAssets(const PackOptions& options);

struct [[nodiscard]] PackReport {
  std::vector<std::string> errors;
  size_t symbols = 0;
  size_t sceneBytes = 0;
  size_t appliBytes = 0;
  bool ok() const { return errors.empty(); }
};

// Reads, checks and writes both packages. An error in the art or the check touches neither
// output; each output is then written whole or not at all, the scene first, so a failure to write
// the wrapper leaves a new scene beside the old wrapper.
PackReport packAssets(const PackOptions& options);

// Writes an output whole or not at all, through the shared file writer, after making its folder
// if it is missing.
bool writeOutputFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string& error);

}  // namespace dressup::pack

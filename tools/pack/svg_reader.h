#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/pack/model.h"

namespace dressup::pack {

struct SvgSource {
  std::string name;  // shown in messages: the file's path
  std::string text;
};

struct ReadOptions {
  std::filesystem::path fontsDir;
  // Percentages of user-space gradients refer to the file's viewBox, or to this without one.
  double viewportWidth = 800, viewportHeight = 600;
};

struct [[nodiscard]] ReadResult {
  std::vector<Symbol> symbols;                 // sources in the order given, then document order
  std::map<std::string, SourceLoc> definedAt;  // class -> where its <symbol> is
  std::string error;                           // `file:line: what`, on failure
  explicit operator bool() const { return error.empty(); }
};

// Reads the symbols of all sources as one art set: symbol and gradient ids share one namespace
// across the files, and placements may name a symbol of any file.
ReadResult readSymbols(const std::vector<SvgSource>& sources, const ReadOptions& options);

}  // namespace dressup::pack

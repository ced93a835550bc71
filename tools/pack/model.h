#pragma once

// What the packer makes of the art before it is written out: the package's content in doubles,
// with placements naming their symbol by class and every item remembering where it came from.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/look.h"

namespace dressup::pack {

struct SourceLoc {
  std::string file;
  int line = 0;
  std::string str() const { return line > 0 ? file + ":" + std::to_string(line) : file; }
};

// Raised inside the packer and turned into `file:line: what` at its entry points.
class PackError : public std::runtime_error {
 public:
  PackError(const SourceLoc& where, const std::string& what)
      : std::runtime_error(where.str() + ": " + what) {}
};

struct ShapeItem {
  display::Path path;
  display::FillRule fillRule = display::FillRule::NonZero;
  display::Paint fill;
  std::optional<display::Stroke> stroke;
};

struct PlacementItem {
  std::string name;    // empty: anonymous
  std::string symbol;  // class name of the placed symbol
  display::Matrix matrix;
  display::ColorTransform color;
  bool visible = true;
  SourceLoc where;
};

using Item = std::variant<ShapeItem, PlacementItem>;
using StateItems = std::vector<Item>;

enum class SymbolKind : uint8_t { View, Button };

struct Symbol {
  std::string className;
  SymbolKind kind = SymbolKind::View;
  std::vector<StateItems> states;  // views
  StateItems rest, press;          // buttons
  std::optional<StateItems> hit;
  SourceLoc where;
};

struct Sound {
  std::string name;
  std::vector<uint8_t> encoded;
};

struct Scene {
  float frameRate = 24;
  float stageWidth = 800;
  float stageHeight = 600;
  std::string rootClass = "StageRoot";
  std::vector<Symbol> symbols;  // in the art's order: files by name, then document order
  std::vector<Sound> sounds;    // by name
};

}  // namespace dressup::pack

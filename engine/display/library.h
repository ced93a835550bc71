#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/look.h"

namespace dressup::display {

using SymbolIndex = uint32_t;

// A child that a state places; same name and symbol in consecutive states is the same object.
struct Placement {
  std::string name;  // instance name; empty for anonymous children
  SymbolIndex symbol = 0;
  Matrix matrix;
  ColorTransform color;
  bool visible = true;
};

// One numbered state: its own look (drawn behind) and its child placements, back to front.
// Shapes that the art puts between or above placements are lifted by the loader into anonymous
// single-state symbols placed at their stacking position, so a state's own look is always at the
// back.
struct StateDef {
  Look look;
  std::vector<Placement> children;
};

enum class SymbolKind : uint8_t { View, Button };

struct ButtonLooks {
  Look rest;
  Look press;
  std::optional<Look> hit;  // when absent, the rest look is the hit area
};

struct Symbol {
  std::string className;  // the art class name; behaviours bind to it
  SymbolKind kind = SymbolKind::View;
  std::vector<StateDef> states;  // View: at least one; states[0] is state 1
  ButtonLooks button;            // Button only
};

// Display ticks a second: a package's rate when it names none, and the most that one may name.
inline constexpr double kDefaultFrameRate = 24;
inline constexpr double kMaxFrameRate = 1000;

// An immutable, verified package, turned into the runtime's terms. Shared by every view built
// from it, so looks keep their addresses for the whole run (the renderer caches by them).
struct Library {
  double frameRate = kDefaultFrameRate;
  double stageWidth = 800;
  double stageHeight = 600;
  SymbolIndex root = 0;
  std::vector<Symbol> symbols;
  std::map<std::string, std::vector<uint8_t>, std::less<>> sounds;  // encoded (OGG) bytes
  std::map<std::string, std::vector<uint8_t>, std::less<>> bytes;   // named byte entries
};

using LibraryPtr = std::shared_ptr<const Library>;

}  // namespace dressup::display

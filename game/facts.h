#pragma once

// The game's facts: the doll's layers and defaults, the wardrobe's tabs, items and swatch
// families, and what the screens change. Their one home is game/facts.json; the build turns it
// into the constexpr tables below (facts_data.h), checks the art contract against it, and the art
// generator reads it too.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/stage.h"
#include "game/tint.h"

namespace dressup::game::facts {

// "prefix" + two-digit number from `first` to `last` + "suffix"; a range with last == 0 is the
// single name `prefix`.
struct NameRange {
  std::string_view prefix;
  int first = 0;
  int last = 0;
  std::string_view suffix;
};

struct Layer {
  std::string_view path;  // from the doll: "eyes/eye01" is an inner layer of `eyes`
  int states;
  bool wearable;   // its empty state shows nothing
  bool accessory;  // one of extra01..extra06
};

// A colour that the game brings back: read from `reference`, written to `layers` in order.
struct ColourDefault {
  Tint tint;
  std::string_view reference;
  std::span<const std::string_view> layers;
};

// The dresses are the looks of `tops` from `firstTopsState` on; the shuffle gives bottoms
// `bottomsUnderDress` under any of them.
struct DressRange {
  int firstTopsState;
  int bottomsUnderDress;
};

struct Tab {
  std::string_view word;  // tab `word_bt`, handler `wordbt`
  double zoom;
  std::span<const NameRange> members;
};

enum class ItemEffect {
  Fringe,     // bang and bang_hl to state N, no tint
  Hairstyle,  // hair and hair_hl to state N, no tint
  Garment,    // the category's layer to style S with colour T
  Dress,      // tops to the dress range's style S with colour T, bottoms empty
  Accessory,  // the doll layer of the item's name to 1 with tint (0, 0, 0)
};

struct ItemCategory {
  std::string_view word;  // items word01..
  std::string_view tab;   // the tab whose group holds them
  int count;
  ItemEffect effect;
  std::string_view layer;  // Garment and Dress: the doll layer it dresses
};

struct ColourException {
  std::string_view item;
  Tint tint;
};

enum class SwatchKind {
  Tint,           // the row's tint from the reference to the targets
  TintShowFirst,  // show the extra layers, then tint
  TintShowAfter,  // tint, then show the extra layers
  LipStyle,       // lips then teeth to the swatch's number
};

struct SwatchRow {
  Tint tint;
  int targetCount = -1;  // how many of the family's targets it writes; -1: all
};

struct SwatchFamily {
  std::string_view name;
  std::string_view tab;
  std::string_view controlPrefix;
  std::string_view controlSuffix;
  std::string_view handlerPrefix;
  int handlerDigits;
  bool handCursor;
  SwatchKind kind;
  std::string_view reference;  // doll layer paths ("eyes/eye01")
  std::span<const std::string_view> targets;
  std::span<const std::string_view> shown;  // for TintShowFirst / TintShowAfter
  std::span<const SwatchRow> rows;          // row k is swatch k + 1
  constexpr int count() const { return static_cast<int>(rows.size()); }
  // How many of the targets, from the first, a row writes.
  constexpr size_t targetsOf(const SwatchRow& row) const {
    return row.targetCount < 0 ? targets.size()
                               : std::min(targets.size(), static_cast<size_t>(row.targetCount));
  }
};

// Screens: kPanels are the stage root's panels that the intro hides and play shows; kDoneStates
// and kReplayStates the views (paths from the stage root) that done and replay move to a state.
// A view of the stage root, by path, to a state.
struct StateStep {
  std::string_view path;
  int state;
};

}  // namespace dressup::game::facts

#include "game/facts_data.h"

namespace dressup::game::facts {

std::string numbered(std::string_view prefix, int number, int digits, std::string_view suffix = {});
std::vector<std::string> expand(std::span<const NameRange> ranges);

// The item category of a word, or null.
const ItemCategory* itemCategory(std::string_view word);
// The garment style of item N: its block of kStyleBlock colours, from 1.
constexpr int styleOf(int number) {
  return (number + kStyleBlock - 1) / kStyleBlock;
}
// The colour of garment item N: its exception, or its place in the colour cycle.
Tint garmentColour(int number, std::string_view itemName);

// The swatch family of a name ("hairColours"), or null.
const SwatchFamily* swatchFamily(std::string_view name);
// The doll's layers that a row of the family writes, in order.
std::vector<display::ViewRef> swatchTargets(display::ViewRef doll, const SwatchFamily& family,
                                            const SwatchRow& row);

}  // namespace dressup::game::facts

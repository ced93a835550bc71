#pragma once

// The wardrobe's data: the category groups and their members, the draggable item categories with
// their effects on the doll, and the swatch families. Handler and control names are formed from
// these by the naming rules.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/tint.h"

namespace dressup::wardrobe {

// "prefix" + two-digit number from `first` to `last` + "suffix"; a range with last == 0 is the
// single name `prefix`.
struct NameRange {
  NameRange(std::string_view single) : prefix(single) {}
  NameRange(std::string_view prefix, int first, int last, std::string_view suffix = {})
      : prefix(prefix), first(first), last(last), suffix(suffix) {}
  std::string_view prefix;
  int first = 0;
  int last = 0;
  std::string_view suffix;
};

std::string numbered(std::string_view prefix, int number, int digits, std::string_view suffix = {});
std::vector<std::string> expand(const std::vector<NameRange>& ranges);

struct Category {
  std::string_view word;  // tab `word_bt`, handler `wordbt`
  double zoom;
  std::vector<NameRange> members;
};
const std::vector<Category>& categories();

enum class ItemEffect {
  Fringe,     // bang and bang_hl to state N, no tint
  Hairstyle,  // hair and hair_hl to state N, no tint
  Garment,    // the category's layer to style S with colour T
  Dress,      // tops to 6 + S with colour T, bottoms empty
  Accessory,  // the doll layer of the item's name to 1 with tint (0, 0, 0)
};

struct ItemCategory {
  std::string_view word;  // items word01..
  int count;
  ItemEffect effect;
  std::string_view layer;  // Garment: the doll layer it dresses
};
const std::vector<ItemCategory>& itemCategories();
const ItemCategory* itemCategory(std::string_view word);

// What dropping item N of a category on the doll does: states in order, then the tint on
// `tintLayer` (its own transform as reference).
struct ItemOutcome {
  std::vector<std::pair<std::string_view, int>> states;
  std::optional<game::Tint> tint;
  std::string_view tintLayer;
};
ItemOutcome itemOutcome(const ItemCategory& category, int number, std::string_view itemName);

enum class SwatchKind {
  Tint,           // the row's tint from the reference to the targets
  TintShowFirst,  // show the extra layers, then tint
  TintShowAfter,  // tint, then show the extra layers
  LipStyle,       // lips then teeth to the swatch's number
};

struct SwatchRow {
  game::Tint tint;
  int targetCount = -1;  // how many of the family's targets it writes; -1: all
};

struct SwatchFamily {
  std::string_view controlPrefix;
  std::string_view controlSuffix;
  std::string_view handlerPrefix;
  int handlerDigits;
  bool handCursor;
  SwatchKind kind;
  std::string_view reference;  // doll layer paths ("eyes/eye01")
  std::vector<std::string_view> targets;
  std::vector<std::string_view> shown;  // for TintShowFirst / TintShowAfter
  std::vector<SwatchRow> rows;          // row k is swatch k + 1
  int count() const { return static_cast<int>(rows.size()); }
  // How many of the targets, from the first, a row writes.
  size_t targetsOf(const SwatchRow& row) const {
    return row.targetCount < 0 ? targets.size()
                               : std::min(targets.size(), static_cast<size_t>(row.targetCount));
  }
};

// In start-up wiring order within each family.
const SwatchFamily& hairColours();
const SwatchFamily& highlightColours();
const SwatchFamily& eyeColours();
const SwatchFamily& eyeshadows();
const SwatchFamily& lipStyles();
const SwatchFamily& accessoryColours();
const SwatchFamily& skinTones();
// The families whose swatches tint the doll (all but the lip styles).
const std::vector<const SwatchFamily*>& tintFamilies();

}  // namespace dressup::wardrobe

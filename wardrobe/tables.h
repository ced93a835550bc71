#pragma once

// The wardrobe's view of the game's facts (game/facts.h): the tabs and their groups, the item
// categories with their effects on the doll, and the swatch families; and what dropping an item
// does. Handler and control names are formed from these by the naming rules.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/facts.h"

namespace dressup::wardrobe {

using game::facts::expand;
using game::facts::ItemCategory;
using game::facts::ItemEffect;
using game::facts::numbered;
using game::facts::SwatchFamily;
using game::facts::SwatchKind;
using game::facts::SwatchRow;
using game::facts::Tab;

// What dropping item N of a category on the doll does: states in order, then the tint on
// `tintLayer` (its own transform as reference).
struct ItemOutcome {
  std::vector<std::pair<std::string_view, int>> states;
  std::optional<game::Tint> tint;
  std::string_view tintLayer;
};
ItemOutcome itemOutcome(const ItemCategory& category, int number, std::string_view itemName);

}  // namespace dressup::wardrobe

/*
 * Looks up the game's fact tables by linear scan and expands their compact entries into full
 * names, colours and doll layers. The word and name lookups return pointers into the tables, or
 * null when nothing matches.
 */
#include "game/facts.h"

#include <cstdio>
#include <iterator>

namespace dressup::game::facts {

// A garment's colour is its place in its block.
static_assert(std::size(kColourCycle) == kStyleBlock);

std::string numbered(std::string_view prefix, int number, int digits, std::string_view suffix) {
  // The width is a minimum: with two digits, 7 becomes 07 while 123 keeps all three.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", digits, number);
  return std::string(prefix) + buffer + std::string(suffix);
}

std::vector<std::string> expand(std::span<const NameRange> ranges) {
  std::vector<std::string> names;
  for (const NameRange& r : ranges) {
    if (r.last == 0) {
      names.emplace_back(r.prefix);
      continue;
    }
    for (int n = r.first; n <= r.last; ++n) names.push_back(numbered(r.prefix, n, 2, r.suffix));
  }
  return names;
}

const ItemCategory* itemCategory(std::string_view word) {
  for (const ItemCategory& c : kItemCategories)
    if (c.word == word) return &c;
  return nullptr;
}

Tint garmentColour(int number, std::string_view itemName) {
  for (const ColourException& e : kColourExceptions)
    if (e.item == itemName) return e.tint;
  // Numbers start at 1. Item kStyleBlock + 1 has style 2, so its position is 1 and its index 0,
  // the cycle's first colour again.
  int position = number - kStyleBlock * (styleOf(number) - 1);
  return kColourCycle[position - 1];
}

const SwatchFamily* swatchFamily(std::string_view name) {
  for (const SwatchFamily* f : kSwatchFamilies)
    if (f->name == name) return f;
  return nullptr;
}

std::vector<display::ViewRef> swatchTargets(display::ViewRef doll, const SwatchFamily& family,
                                            const SwatchRow& row) {
  std::vector<display::ViewRef> targets;
  // Lookups are stored unchecked, so each result keeps its place in the family's target order.
  for (size_t i = 0; i < family.targetsOf(row); ++i)
    targets.push_back(doll.find(family.targets[i]));
  return targets;
}

}  // namespace dressup::game::facts

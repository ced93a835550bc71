/*
 * Works out what a dropped item changes on the doll, as plain data for the caller to apply: the
 * category's effect picks the states and any tint.
 */
#include "wardrobe/tables.h"

namespace dressup::wardrobe {

namespace facts = game::facts;

ItemOutcome itemOutcome(const ItemCategory& category, int number, std::string_view itemName) {
  ItemOutcome out;
  const int style = facts::styleOf(number);
  switch (category.effect) {
    case ItemEffect::Fringe:
      // Hair takes the raw number, not the style, and leaves the tint unset.
      out.states = {{"bang", number}, {"bang_hl", number}};
      break;
    case ItemEffect::Hairstyle:
      out.states = {{"hair", number}, {"hair_hl", number}};
      break;
    case ItemEffect::Garment:
      out.states = {{category.layer, style}};
      out.tint = facts::garmentColour(number, itemName);
      out.tintLayer = category.layer;
      break;
    case ItemEffect::Dress:
      // Style 1 gives firstTopsState itself, style 3 two states later; bottoms are set to the
      // empty state too.
      out.states = {{category.layer, facts::kDress.firstTopsState - 1 + style},
                    {"bottoms", facts::kEmptyState}};
      out.tint = facts::garmentColour(number, itemName);
      out.tintLayer = category.layer;
      break;
    case ItemEffect::Accessory:
      // The outcome keeps only views, so the text behind itemName must outlive it.
      out.states = {{itemName, 1}};
      out.tint = game::Tint{0, 0, 0};
      out.tintLayer = itemName;
      break;
  }
  return out;
}

}  // namespace dressup::wardrobe

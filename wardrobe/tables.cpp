#include "wardrobe/tables.h"

#include <cstdio>

#include "doll/doll.h"

namespace dressup::wardrobe {

std::string numbered(std::string_view prefix, int number, int digits, std::string_view suffix) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", digits, number);
  return std::string(prefix) + buffer + std::string(suffix);
}

std::vector<std::string> expand(const std::vector<NameRange>& ranges) {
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

const std::vector<Category>& categories() {
  static const std::vector<Category> table = {
      {"hair", 1, {{"bang", 1, 6}, {"hair", 1, 6}, {"hair_color_", 1, 32}}},
      {"hl", 1, {{"hl_color_", 1, 17}, {"delete_hl_bt"}, {"add_hl_bt"}}},
      {"eye", 2, {{"eye_color_", 1, 9}, {"eye", 1, 9}, {"pupila", 1, 9}}},
      {"eyeshadow", 2, {{"eyeshadow", 1, 9}, {"case", 1, 9}}},
      {"lips", 2, {{"lips", 1, 5}}},
      {"tops", 1, {{"tops", 1, 30}}},
      {"bottoms", 1, {{"bottoms", 1, 30}}},
      {"shoes", 1, {{"shoes", 1, 30}}},
      {"socks", 1, {{"socks", 1, 20}}},
      {"dress", 1, {{"dress", 1, 30}}},
      {"extra", 1, {{"extra", 1, 6}, {"c_button", 1, 6, "_bt"}, {"c_button", 1, 6}}},
      {"skintone", 1, {{"skin", 1, 7}}},
  };
  return table;
}

const std::vector<ItemCategory>& itemCategories() {
  static const std::vector<ItemCategory> table = {
      {"bang", 6, ItemEffect::Fringe, "bang"},     {"hair", 6, ItemEffect::Hairstyle, "hair"},
      {"tops", 30, ItemEffect::Garment, "tops"},   {"bottoms", 30, ItemEffect::Garment, "bottoms"},
      {"dress", 30, ItemEffect::Dress, "tops"},    {"shoes", 30, ItemEffect::Garment, "shoes"},
      {"socks", 20, ItemEffect::Garment, "socks"}, {"extra", 6, ItemEffect::Accessory, ""},
  };
  return table;
}

const ItemCategory* itemCategory(std::string_view word) {
  for (const ItemCategory& c : itemCategories())
    if (c.word == word) return &c;
  return nullptr;
}

namespace {

// Garments come in blocks of five colours: the colour cycle by position in the block.
constexpr game::Tint kColourCycle[5] = {
    {0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {100, 0, 100}};

// The items whose colour is not the cycle's.
struct ColourException {
  std::string_view item;
  game::Tint tint;
};
constexpr ColourException kColourExceptions[] = {
    {"tops05", {100, 0, -100}},    {"tops20", {100, 0, -100}},   {"bottoms05", {100, 0, -100}},
    {"bottoms10", {100, 0, -100}}, {"bottoms22", {-100, 0, 0}},  {"bottoms30", {100, 0, -100}},
    {"dress12", {-100, 0, 0}},     {"dress15", {100, 0, -100}},  {"shoes02", {-100, 0, 0}},
    {"shoes10", {100, 0, -100}},   {"shoes25", {200, 200, 255}}, {"socks02", {200, 200, 255}},
    {"socks07", {200, 0, 0}},      {"socks09", {0, 0, 200}},     {"socks15", {100, 0, -100}},
    {"socks20", {150, 150, 255}},
};

constexpr int kDressStateOffset = 6;

game::Tint garmentColour(int number, std::string_view itemName) {
  for (const ColourException& e : kColourExceptions)
    if (e.item == itemName) return e.tint;
  int style = (number + 4) / 5;
  int position = number - 5 * (style - 1);
  return kColourCycle[position - 1];
}

}  // namespace

ItemOutcome itemOutcome(const ItemCategory& category, int number, std::string_view itemName) {
  ItemOutcome out;
  int style = (number + 4) / 5;
  switch (category.effect) {
    case ItemEffect::Fringe:
      out.states = {{"bang", number}, {"bang_hl", number}};
      break;
    case ItemEffect::Hairstyle:
      out.states = {{"hair", number}, {"hair_hl", number}};
      break;
    case ItemEffect::Garment:
      out.states = {{category.layer, style}};
      out.tint = garmentColour(number, itemName);
      out.tintLayer = category.layer;
      break;
    case ItemEffect::Dress:
      out.states = {{"tops", kDressStateOffset + style}, {"bottoms", doll::kEmptyState}};
      out.tint = garmentColour(number, itemName);
      out.tintLayer = "tops";
      break;
    case ItemEffect::Accessory:
      out.states = {{itemName, 1}};
      out.tint = game::Tint{0, 0, 0};
      out.tintLayer = itemName;
      break;
  }
  return out;
}

const SwatchFamily& hairColours() {
  static const SwatchFamily family{
      "hair_color_",
      "",
      "haircolor_",
      2,
      false,
      SwatchKind::Tint,
      "bang",
      {"bang", "hair", "eyebrows"},
      {},
      {{{0, 0, 0}},       {{100, 100, 100}, 2}, {{150, 150, 150}}, {{200, 200, 200}},
       {{50, 0, 0}},      {{100, 0, 0}},        {{150, 0, 0}},     {{200, 0, 0}},
       {{100, 50, 0}},    {{150, 50, 0}},       {{200, 100, 0}},   {{200, 150, 0}},
       {{200, 150, 100}}, {{225, 175, 100}},    {{200, 50, 0}},    {{200, 50, 50}},
       {{0, 0, 50}},      {{0, 50, 100}},       {{0, 100, 150}},   {{0, 150, 200}},
       {{0, 50, 0}},      {{0, 100, 50}},       {{0, 150, 100}},   {{50, 0, 50}},
       {{50, 0, 100}},    {{100, 0, 100}},      {{150, 0, 100}},   {{200, 0, 150}},
       {{200, 0, 200}},   {{200, -10, 50}},     {{200, 50, 100}},  {{200, 100, 150}}}};
  return family;
}

const SwatchFamily& highlightColours() {
  static const SwatchFamily family{"hl_color_",
                                   "",
                                   "haircolorhl_",
                                   2,
                                   false,
                                   SwatchKind::TintShowFirst,
                                   "bang_hl",
                                   {"bang_hl", "hair_hl"},
                                   {"bang_hl", "hair_hl"},
                                   {{{0, 0, 0}},
                                    {{0, 0, 150}},
                                    {{255, 255, 153}},
                                    {{255, 102, 0}},
                                    {{50, 0, 50}},
                                    {{150, 0, 0}},
                                    {{120, 160, 30}},
                                    {{100, 100, 140}},
                                    {{200, 40, 100}},
                                    {{200, 100, 0}},
                                    {{255, 255, 255}},
                                    {{255, 150, 75}},
                                    {{0, 100, 200}},
                                    {{120, 0, 90}},
                                    {{255, 120, 150}},
                                    {{255, 90, 90}},
                                    {{50, 100, 120}}}};
  return family;
}

const SwatchFamily& eyeColours() {
  static const SwatchFamily family{"eye_color_",
                                   "",
                                   "eyecolor_",
                                   2,
                                   false,
                                   SwatchKind::Tint,
                                   "eyes/eye01",
                                   {"eyes/eye01", "eyes/eye02"},
                                   {},
                                   {{{0, 0, 0}},
                                    {{100, 0, 80}},
                                    {{0, 100, 70}},
                                    {{120, 150, 200}},
                                    {{100, 40, 0}},
                                    {{130, 0, 0}},
                                    {{125, 150, 0}},
                                    {{0, 50, 100}},
                                    {{180, 70, 110}}}};
  return family;
}

const SwatchFamily& eyeshadows() {
  static const SwatchFamily family{"eyeshadow",
                                   "",
                                   "eyeshadow_",
                                   2,
                                   false,
                                   SwatchKind::TintShowAfter,
                                   "eyes/eyeshadow01",
                                   {"eyes/eyeshadow01", "eyes/eyeshadow02"},
                                   {"eyes/eyeshadow01", "eyes/eyeshadow02"},
                                   {{{0, 0, 0}},
                                    {{200, 120, 30}},
                                    {{200, 0, 0}},
                                    {{0, 50, 0}},
                                    {{100, 150, 200}},
                                    {{200, 50, 100}},
                                    {{100, 0, 0}},
                                    {{200, 200, 255}},
                                    {{70, 0, 70}}}};
  return family;
}

const SwatchFamily& lipStyles() {
  static const SwatchFamily family{
      "lips", "", "lips", 3, true, SwatchKind::LipStyle, "", {}, {}, {{}, {}, {}, {}, {}}};
  return family;
}

const SwatchFamily& accessoryColours() {
  static const SwatchFamily family{
      "c_button",
      "_bt",
      "cbutton",
      2,
      false,
      SwatchKind::Tint,
      "extra01",
      {"extra01", "extra02", "extra03", "extra04", "extra05", "extra06"},
      {},
      {{{0, 0, 0}}, {{100, 0, 0}}, {{0, 50, 0}}, {{0, 0, 100}}, {{100, 0, 100}}, {{100, 0, -100}}}};
  return family;
}

const SwatchFamily& skinTones() {
  static const SwatchFamily family{"skin",
                                   "",
                                   "skin",
                                   3,
                                   true,
                                   SwatchKind::Tint,
                                   "head",
                                   {"head", "body"},
                                   {},
                                   {{{240, 200, 185}},
                                    {{240, 190, 170}},
                                    {{255, 170, 130}},
                                    {{230, 150, 100}},
                                    {{170, 120, 90}},
                                    {{170, 70, 30}},
                                    {{255, 180, 180}}}};
  return family;
}

const std::vector<const SwatchFamily*>& tintFamilies() {
  static const std::vector<const SwatchFamily*> families{&hairColours(),      &highlightColours(),
                                                         &eyeColours(),       &eyeshadows(),
                                                         &accessoryColours(), &skinTones()};
  return families;
}

}  // namespace dressup::wardrobe

#include "engine/platform/sdl/ad_placeholders.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace dressup::platform::sdl {

namespace {

// 5 x 7 capitals, one byte per row, the high five bits used.
struct Glyph {
  char letter;
  std::array<uint8_t, 7> rows;
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x70, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88}},
    {'C', {0x70, 0x88, 0x80, 0x80, 0x80, 0x88, 0x70}},
    {'D', {0xF0, 0x88, 0x88, 0x88, 0x88, 0x88, 0xF0}},
    {'E', {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8}},
    {'L', {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xF8}},
    {'O', {0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70}},
    {'P', {0xF0, 0x88, 0x88, 0xF0, 0x80, 0x80, 0x80}},
    {'R', {0xF0, 0x88, 0x88, 0xF0, 0xA0, 0x90, 0x88}},
    {'S', {0x78, 0x80, 0x80, 0x70, 0x08, 0x08, 0xF0}},
    {'T', {0xF8, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
};

int textWidth(std::string_view text, int dot) {
  return static_cast<int>(text.size()) * 6 * dot;
}

void drawText(SDL_Renderer* r, std::string_view text, int x, int y, int dot) {
  for (char c : text) {
    for (const Glyph& g : kGlyphs) {
      if (g.letter != c) continue;
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (g.rows[row] & (0x80 >> col)) {
            SDL_Rect px{x + col * dot, y + row * dot, dot, dot};
            SDL_RenderFillRect(r, &px);
          }
        }
      }
    }
    x += 6 * dot;
  }
}

void drawPanel(SDL_Renderer* r, const SDL_Rect& box) {
  SDL_SetRenderDrawColor(r, 232, 232, 232, 255);
  SDL_RenderFillRect(r, &box);
  SDL_SetRenderDrawColor(r, 150, 150, 150, 255);
  SDL_RenderDrawRect(r, &box);
}

}  // namespace

void drawAdPlaceholders(SDL_Renderer* r, int width, int height, const AdPlaceholders& ads) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  if (ads.banner) {
    const int h = std::min(kPlaceholderBannerHeight, height);
    const int y = ads.bannerV == VAlign::Top      ? 0
                  : ads.bannerV == VAlign::Bottom ? height - h
                                                  : (height - h) / 2;
    drawPanel(r, {0, y, width, h});
    SDL_SetRenderDrawColor(r, 110, 110, 110, 255);
    const int dot = std::max(1, h / 12);
    drawText(r, "TEST AD", (width - textWidth("TEST AD", dot)) / 2, y + (h - 7 * dot) / 2, dot);
  }
  if (ads.interstitial) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 160);
    SDL_Rect all{0, 0, width, height};
    SDL_RenderFillRect(r, &all);
    const SDL_Rect card{width / 10, height / 10, width - width / 5, height - height / 5};
    drawPanel(r, card);
    SDL_SetRenderDrawColor(r, 110, 110, 110, 255);
    const int big = std::max(2, card.h / 40);
    drawText(r, "TEST AD", card.x + (card.w - textWidth("TEST AD", big)) / 2,
             card.y + card.h / 2 - 9 * big, big);
    const int small = std::max(1, big / 2);
    drawText(r, "PRESS TO CLOSE", card.x + (card.w - textWidth("PRESS TO CLOSE", small)) / 2,
             card.y + card.h / 2 + 4 * big, small);
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
}

}  // namespace dressup::platform::sdl

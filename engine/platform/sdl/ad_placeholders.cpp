/*
 * Draws grey test panels where a banner or an interstitial would appear. All drawing comes down to
 * filled rectangles on a PlaceholderCanvas, text included, so the same layout works on an SDL
 * renderer and on a plain surface. The banner is drawn first, so the interstitial's dim and card
 * lie over it.
 */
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
// Holds just the letters of the two texts drawn below; a text with other letters shows gaps until
// their glyphs are added.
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

// Each letter takes five dots plus a one-dot gap, the last one included: "TEST AD" at dot 2 is 84
// pixels wide.
int textWidth(std::string_view text, int dot) {
  return static_cast<int>(text.size()) * 6 * dot;
}

void drawText(PlaceholderCanvas& canvas, std::string_view text, int x, int y, int dot,
              SDL_Color color) {
  for (char c : text) {
    for (const Glyph& g : kGlyphs) {
      if (g.letter != c) continue;
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          // The highest bit is the leftmost column.
          if (g.rows[row] & (0x80 >> col)) {
            canvas.fill({x + col * dot, y + row * dot, dot, dot}, color);
          }
        }
      }
    }
    // Advances even when no glyph matched, which is how the space gets its width.
    x += 6 * dot;
  }
}

constexpr SDL_Color kInk{110, 110, 110, 255};

void drawPanel(PlaceholderCanvas& canvas, const SDL_Rect& box) {
  canvas.fill(box, {232, 232, 232, 255});
  const SDL_Color edge{150, 150, 150, 255};
  canvas.fill({box.x, box.y, box.w, 1}, edge);
  // The far edges sit one pixel inside, since x + w and y + h are already outside the box.
  canvas.fill({box.x, box.y + box.h - 1, box.w, 1}, edge);
  canvas.fill({box.x, box.y, 1, box.h}, edge);
  canvas.fill({box.x + box.w - 1, box.y, 1, box.h}, edge);
}

}  // namespace

void drawAdPlaceholders(PlaceholderCanvas& canvas, int width, int height,
                        const AdPlaceholders& ads) {
  if (ads.banner) {
    // On a canvas lower than the banner, the banner shrinks to fit.
    const int h = std::min(kPlaceholderBannerHeight, height);
    const int y = ads.bannerV == VAlign::Top      ? 0
                  : ads.bannerV == VAlign::Bottom ? height - h
                                                  : (height - h) / 2;
    drawPanel(canvas, {0, y, width, h});
    // The text scales with the banner: a height of 60 gives dot 5, so letters 35 high starting 12
    // pixels down.
    const int dot = std::max(1, h / 12);
    drawText(canvas, "TEST AD", (width - textWidth("TEST AD", dot)) / 2, y + (h - 7 * dot) / 2, dot,
             kInk);
  }
  if (ads.interstitial) {
    canvas.fill({0, 0, width, height}, {0, 0, 0, 160});
    // Leaves a tenth free on each side: a width of 800 gives x 80 and card width 640.
    const SDL_Rect card{width / 10, height / 10, width - width / 5, height - height / 5};
    drawPanel(canvas, card);
    // For a card 400 high, big is 10 and small is 5: the heading ends 20 pixels above the middle
    // and the second line starts 40 below it.
    const int big = std::max(2, card.h / 40);
    drawText(canvas, "TEST AD", card.x + (card.w - textWidth("TEST AD", big)) / 2,
             card.y + card.h / 2 - 9 * big, big, kInk);
    const int small = std::max(1, big / 2);
    drawText(canvas, "PRESS TO CLOSE", card.x + (card.w - textWidth("PRESS TO CLOSE", small)) / 2,
             card.y + card.h / 2 + 4 * big, small, kInk);
  }
}

void RendererCanvas::fill(const SDL_Rect& box, SDL_Color c) {
  SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(renderer_, &box);
  // Blending is left off whatever it was before, and the draw colour stays changed, so later
  // drawing must set what it needs.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

void SurfaceCanvas::fill(const SDL_Rect& box, SDL_Color c) {
  SDL_Rect clip, area;
  SDL_GetClipRect(surface_, &clip);
  // Keeps the pixel loop below inside the surface, as it writes memory directly and SDL does not
  // clip it.
  if (!SDL_IntersectRect(&box, &clip, &area)) return;
  if (c.a == 255) {
    SDL_FillRect(surface_, &area, SDL_MapRGB(surface_->format, c.r, c.g, c.b));
    return;
  }
  // SDL fills without blending; the see-through dim is mixed here, pixel by pixel.
  if (surface_->format->BytesPerPixel != 4 || SDL_LockSurface(surface_) != 0) return;
  const unsigned keep = 255 - c.a;
  for (int y = area.y; y < area.y + area.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface_->pixels) +
                                          static_cast<size_t>(y) * surface_->pitch);
    for (int x = area.x; x < area.x + area.w; ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(row[x], surface_->format, &r, &g, &b);
      // Adding 127 rounds to the nearest step: 200 under black at alpha 160 gives (200 * 95 + 127)
      // / 255 = 75.
      auto mix = [&](Uint8 under, Uint8 over) {
        return static_cast<Uint8>((under * keep + over * c.a + 127) / 255);
      };
      row[x] = SDL_MapRGB(surface_->format, mix(r, c.r), mix(g, c.g), mix(b, c.b));
    }
  }
  SDL_UnlockSurface(surface_);
}

}  // namespace dressup::platform::sdl

/*
 * Splits a look's device matrix into a cache key and a whole-pixel offset, and joins them again
 * into the matrix to draw with. The joined translation is the rounded one, so that looks sharing a
 * key share their pixels too.
 */
#include "engine/render/look_cache.h"

#include <cmath>
#include <functional>

#include "engine/render/look_painter.h"

namespace dressup::render {
namespace {

void mix(size_t& h, size_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}
void mix(size_t& h, double v) {
  mix(h, std::hash<double>{}(v));
}

}  // namespace

size_t LookKeyHash::operator()(const LookKey& k) const {
  size_t h = std::hash<uint64_t>{}(k.lookSerial);
  for (double v : {k.xx, k.yx, k.xy, k.yy}) mix(h, v);
  // Both fractions are 0 to 7, so each pair gives its own number: 3 and 5 give 197.
  mix(h, static_cast<size_t>(k.fracX * 64 + k.fracY));
  const auto& c = k.color;
  for (double v : {c.rm, c.gm, c.bm, c.am, c.ro, c.go, c.bo, c.ao}) mix(h, v);
  return h;
}

std::optional<Placement> place(const display::Look* look, const display::Matrix& device,
                               const display::ColorTransform& color) {
  if (!look || !drawableMatrix(device)) return std::nullopt;
  if (std::abs(device.x0) > kFarAwayPx || std::abs(device.y0) > kFarAwayPx) return std::nullopt;
  Placement p;
  p.key.look = look;
  p.key.lookSerial = look->serial.value();
  p.key.xx = device.xx;
  p.key.yx = device.yx;
  p.key.xy = device.xy;
  p.key.yy = device.yy;
  p.key.color = color;
  auto split = [](double t, int& whole, int& frac) {
    // Rounding down keeps the fraction non-negative left of the origin too: -0.3 becomes -1 and 6
    // eighths, which is -0.25.
    double w = std::floor(t);
    frac = static_cast<int>(std::lround((t - w) * kSubpixelSteps));
    // Rounding can reach a full pixel: 2.97 gives 2 and 8 eighths, carried over to 3 and 0.
    if (frac == kSubpixelSteps) w += 1, frac = 0;
    whole = static_cast<int>(w);
  };
  split(device.x0, p.x, p.key.fracX);
  split(device.y0, p.y, p.key.fracY);
  return p;
}

display::Matrix drawingMatrix(const Placement& p) {
  const LookKey& k = p.key;
  return {k.xx,
          k.yx,
          k.xy,
          k.yy,
          p.x + static_cast<double>(k.fracX) / kSubpixelSteps,
          p.y + static_cast<double>(k.fracY) / kSubpixelSteps};
}

}  // namespace dressup::render

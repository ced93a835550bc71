#include "engine/render/look_cache.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/render/look_painter.h"

namespace dressup::render {
namespace {

// What an entry costs besides its pixels, so that boxes of looks never drawn still count.
constexpr size_t kEntryOverhead = 256;
// Device coordinates beyond this would overflow cairo's fixed point and our integer boxes.
constexpr double kFarAway = 1 << 22;
constexpr int kMaxSurfaceSide = 16384;

void mix(size_t& h, size_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}
void mix(size_t& h, double v) {
  mix(h, std::hash<double>{}(v));
}

}  // namespace

size_t LookKeyHash::operator()(const LookKey& k) const {
  size_t h = std::hash<const void*>{}(k.look);
  mix(h, k.shapeCount);
  for (double v : {k.xx, k.yx, k.xy, k.yy}) mix(h, v);
  mix(h, static_cast<size_t>(k.fracX * 64 + k.fracY));
  const auto& c = k.color;
  for (double v : {c.rm, c.gm, c.bm, c.am, c.ro, c.go, c.bo, c.ao}) mix(h, v);
  return h;
}

std::optional<Placement> place(const display::Look* look, const display::Matrix& device,
                               const display::ColorTransform& color) {
  if (!look || !drawableMatrix(device)) return std::nullopt;
  if (std::abs(device.x0) > kFarAway || std::abs(device.y0) > kFarAway) return std::nullopt;
  Placement p;
  p.key.look = look;
  p.key.shapeCount = look->shapes.size();
  p.key.xx = device.xx;
  p.key.yx = device.yx;
  p.key.xy = device.xy;
  p.key.yy = device.yy;
  p.key.color = color;
  auto split = [](double t, int& whole, int& frac) {
    double w = std::floor(t);
    frac = static_cast<int>(std::lround((t - w) * kSubpixelSteps));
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

LookCache::LookCache(size_t budgetBytes) : budget_(budgetBytes) {}

cairo_t* LookCache::scratch() {
  if (!scratch_ || cairo_status(scratch_.get()) != CAIRO_STATUS_SUCCESS) {
    scratchSurface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    scratch_.reset(cairo_create(scratchSurface_.get()));
  }
  return scratch_.get();
}

CachedLook& LookCache::find(const LookKey& key) {
  if (auto it = entries_.find(key); it != entries_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return it->second;
  }
  evictFor(kEntryOverhead, nullptr);
  CachedLook entry;
  Placement at{key, 0, 0};
  auto extents = deviceExtents(scratch(), *key.look, drawingMatrix(at));
  if (extents && std::abs(extents->x0) < kFarAway && std::abs(extents->x1) < kFarAway &&
      std::abs(extents->y0) < kFarAway && std::abs(extents->y1) < kFarAway) {
    int x0 = static_cast<int>(std::floor(extents->x0));
    int y0 = static_cast<int>(std::floor(extents->y0));
    int x1 = static_cast<int>(std::ceil(extents->x1));
    int y1 = static_cast<int>(std::ceil(extents->y1));
    entry.box = {x0, y0, x1 - x0, y1 - y0};
    size_t pixels = static_cast<size_t>(entry.box.width) * entry.box.height * 4;
    entry.tooLarge = pixels + kEntryOverhead > budget_ || entry.box.width > kMaxSurfaceSide ||
                     entry.box.height > kMaxSurfaceSide;
  }
  entry.bytes = kEntryOverhead;
  lru_.push_front(key);
  entry.lru = lru_.begin();
  bytes_ += entry.bytes;
  return entries_.emplace(key, std::move(entry)).first->second;
}

namespace {

// An opaque rectangle inside the raster, found by trimming the side with the most see-through
// pixels until none is left: the whole raster for an opaque one, the inside of a backdrop whose
// outline is soft. Empty when the middle is see-through or what remains is too small to help.
IntRect opaqueCore(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (w < 32 || h < 32) return {};
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Alpha is the high byte of each pixel word: the last of the four on little-endian.
  auto clear = [&](int x, int y) {
    return data[static_cast<size_t>(y) * stride + x * 4 + 3] != 0xff;
  };
  if (clear(w / 2, h / 2)) return {};
  int x0 = 0, y0 = 0, x1 = w, y1 = h;
  while (x1 - x0 >= w / 2 && y1 - y0 >= h / 2) {
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int x = x0; x < x1; ++x) top += clear(x, y0), bottom += clear(x, y1 - 1);
    for (int y = y0; y < y1; ++y) left += clear(x0, y), right += clear(x1 - 1, y);
    int most = std::max({top, bottom, left, right});
    if (most == 0) return {x0, y0, x1 - x0, y1 - y0};
    if (most == top)
      ++y0;
    else if (most == bottom)
      --y1;
    else if (most == left)
      ++x0;
    else
      --x1;
  }
  return {};
}

}  // namespace

cairo_surface_t* LookCache::surface(const LookKey& key, CachedLook& entry) {
  if (entry.surface) return entry.surface.get();
  if (entry.tooLarge || entry.box.width <= 0 || entry.box.height <= 0) return nullptr;
  lru_.splice(lru_.begin(), lru_, entry.lru);
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, entry.box.width);
  size_t pixelBytes = static_cast<size_t>(stride) * entry.box.height;
  evictFor(pixelBytes, &entry);
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, entry.box.width, entry.box.height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  {
    ContextPtr cr(cairo_create(s.get()));
    Placement at{key, -entry.box.x, -entry.box.y};
    cairo_matrix_t m = toCairo(drawingMatrix(at));
    cairo_set_matrix(cr.get(), &m);
    paintLook(cr.get(), *key.look, key.color);
  }
  cairo_surface_flush(s.get());
  entry.core = opaqueCore(s.get());
  if (entry.core.width > 0) {
    entry.opaque.reset(cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(s.get()), CAIRO_FORMAT_RGB24, entry.box.width,
        entry.box.height, cairo_image_surface_get_stride(s.get())));
  }
  entry.surface = std::move(s);
  entry.bytes += pixelBytes;
  bytes_ += pixelBytes;
  ++rasterised_;
  return entry.surface.get();
}

void LookCache::evictFor(size_t incoming, const CachedLook* keep) {
  while (bytes_ + incoming > budget_ && !lru_.empty()) {
    auto it = entries_.find(lru_.back());
    if (&it->second == keep) return;  // the entry being filled is the most recent: it is alone
    bytes_ -= it->second.bytes;
    lru_.pop_back();
    entries_.erase(it);
  }
}

void LookCache::clear() {
  entries_.clear();
  lru_.clear();
  bytes_ = 0;
}

}  // namespace dressup::render

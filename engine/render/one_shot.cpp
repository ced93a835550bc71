#include "engine/render/one_shot.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/cairo_handles.h"
#include "engine/render/damage.h"
#include "engine/render/frame_list.h"
#include "engine/render/look_cache.h"
#include "engine/render/raster_memory.h"

namespace dressup::render {
namespace {

// Rows written at a time: a few megabytes of a 4K stripe, and few enough looks' bands alive.
constexpr int kStripeRows = 128;
// Free band memory kept for the next bands: a few 4K bands' worth.
constexpr size_t kKeptFreeBytes = 16u << 20;

// A look the first frame keeps, held here one band of rows at a time.
struct HeldLook {
  const LookKey* key = nullptr;
  IntRect box;                     // the cache's, relative to a placement
  std::vector<SurfacePtr> bands;   // painted and still needed; else null
  std::vector<SurfacePtr> opaque;  // each band seen as RGB24 where it has an opaque core
  std::vector<IntRect> cores;      // relative to the band
  std::vector<int> endRow;         // per band: the device row below every placement's use of it
};

struct BandTask {
  HeldLook* look;
  int band;
};

int bandHeight(const IntRect& box, int band) {
  const int per = LookCache::bandRows(box);
  return std::min(per, box.height - band * per);
}

void paintBand(const BandTask& task) {
  HeldLook& look = *task.look;
  cairo_surface_t* s = look.bands[task.band].get();
  const int rows = bandHeight(look.box, task.band);
  if (LookCache::bandCount(look.box) == 1) {
    LookCache::paintOnClear(s, *look.key, look.box);  // as the cache paints a look whole
  } else {
    LookCache::paintBandRows(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s),
                             *look.key, look.box, task.band);
    cairo_surface_mark_dirty(s);
  }
  const IntRect alone{0, 0, look.box.width, rows};
  const IntRect core = LookCache::coreOf(s, alone, LookCache::allBands(alone));
  look.cores[task.band] = core;
  if (!isEmpty(core))
    look.opaque[task.band].reset(cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(s), CAIRO_FORMAT_RGB24, look.box.width, rows,
        cairo_image_surface_get_stride(s)));
}

}  // namespace

bool drawOnce(const OneShotSetup& setup, display::Stage& stage, int width, int height,
              const RowSink& sink, int stripeRows) {
  if (width <= 0 || height <= 0) return false;
  const int rows = std::min(stripeRows > 0 ? stripeRows : kStripeRows, height);
  // Boxes only: nothing is rasterised into this cache.
  LookCache boxes(setup.budget);
  FrameList list;
  std::vector<IntRect> damage;
  list.update(stage, boxes, true, damage);
  const std::vector<DrawnLook>& looks = list.looks();
  const IntRect target{0, 0, width, height};

  // A first frame keeps the looks it meets in order while the budget lasts (none of its own is
  // pushed out for another) and draws the others uncached.
  std::vector<HeldLook> held;
  held.reserve(looks.size());
  std::vector<int> heldOf(looks.size(), -1);
  std::unordered_map<const CachedLook*, int> byEntry;
  size_t bytes = 0;
  for (size_t i = 0; i < looks.size(); ++i) {
    const DrawnLook& look = looks[i];
    const IntRect seen = intersect(look.box, target);
    if (isEmpty(seen)) continue;
    auto [it, added] = byEntry.try_emplace(look.entry, -1);
    if (added) {
      const size_t wanted = LookCache::keepableBytes(look.entry->box, setup.budget);
      if (wanted && bytes + wanted <= setup.budget) {
        bytes += wanted;
        it->second = static_cast<int>(held.size());
        const size_t n = static_cast<size_t>(LookCache::bandCount(look.entry->box));
        HeldLook& h = held.emplace_back();
        h.key = &look.placement.key;
        h.box = look.entry->box;
        h.bands.resize(n);
        h.opaque.resize(n);
        h.cores.resize(n);
        h.endRow.assign(n, 0);
      }
    }
    heldOf[i] = it->second;
    if (it->second < 0) continue;
    HeldLook& h = held[static_cast<size_t>(it->second)];
    const uint32_t bands = LookCache::bandsOfRows(h.box, seen.y - look.box.y, seen.height);
    const int per = LookCache::bandRows(h.box);
    for (size_t b = 0; b < h.bands.size(); ++b)
      if (bands & (1u << b))
        h.endRow[b] = std::max(h.endRow[b], look.box.y + static_cast<int>(b) * per +
                                                bandHeight(h.box, static_cast<int>(b)));
  }

  // Freed bands' memory serves the next ones instead of fresh pages cleared by the system.
  const std::shared_ptr<RasterPool> memory = RasterPool::make();
  memory->setRoom(kKeptFreeBytes);
  Image stripe(width, rows);
  if (stripe.width() == 0) return false;
  std::vector<BandTask> tasks;
  std::vector<CachedLook> parts;
  std::vector<DrawnLook> shown;
  std::vector<size_t> partOf;
  for (int y0 = 0; y0 < height; y0 += rows) {
    const int n = std::min(rows, height - y0);
    const IntRect strip{0, y0, width, n};

    // The bands this stripe shows that are not painted yet, all at once.
    tasks.clear();
    long long area = 0;
    for (size_t i = 0; i < looks.size(); ++i) {
      if (heldOf[i] < 0) continue;
      const IntRect seen = intersect(looks[i].box, strip);
      if (isEmpty(seen)) continue;
      HeldLook& h = held[static_cast<size_t>(heldOf[i])];
      const uint32_t bands = LookCache::bandsOfRows(h.box, seen.y - looks[i].box.y, seen.height);
      for (size_t b = 0; b < h.bands.size(); ++b) {
        if (!(bands & (1u << b)) || h.bands[b]) continue;
        const int bandRows = bandHeight(h.box, static_cast<int>(b));
        // A whole look's raster cleared through cairo, which then knows it is clear, as the
        // cache's are; a band clears its own rows.
        h.bands[b] = memory->raster(h.box.width, bandRows, h.bands.size() == 1);
        if (cairo_surface_status(h.bands[b].get()) != CAIRO_STATUS_SUCCESS) return false;
        tasks.push_back({&h, static_cast<int>(b)});
        area += static_cast<long long>(h.box.width) * bandRows;
      }
    }
    std::atomic<size_t> next{0};
    // Helpers cost tens of microseconds to start: worth it only for much to paint.
    constexpr long long kAreaForHelpers = 256 * 256;
    setup.pool.run(area >= kAreaForHelpers ? std::min(setup.painters, tasks.size()) : 1, [&] {
      for (size_t t; (t = next.fetch_add(1)) < tasks.size();) paintBand(tasks[t]);
    });

    // The stripe's looks in its own rows, a kept look's bands each as a look of its own: they
    // do not overlap, so each pixel takes the same steps in the same order.
    parts.clear();
    shown.clear();
    partOf.clear();
    for (size_t i = 0; i < looks.size(); ++i) {
      const DrawnLook& look = looks[i];
      const IntRect seen = intersect(look.box, strip);
      if (isEmpty(seen)) continue;
      DrawnLook moved = look;
      moved.placement.y -= y0;
      moved.box.y -= y0;
      if (heldOf[i] < 0) {
        parts.emplace_back().box = look.entry->box;  // no raster: drawn uncached, in tiles
        shown.push_back(moved);
        partOf.push_back(parts.size() - 1);
        continue;
      }
      const HeldLook& h = held[static_cast<size_t>(heldOf[i])];
      const uint32_t bands = LookCache::bandsOfRows(h.box, seen.y - look.box.y, seen.height);
      const int per = LookCache::bandRows(h.box);
      for (size_t b = 0; b < h.bands.size(); ++b) {
        if (!(bands & (1u << b))) continue;
        const int first = static_cast<int>(b) * per;
        const int bandRows = bandHeight(h.box, static_cast<int>(b));
        CachedLook& part = parts.emplace_back();
        part.box = {h.box.x, h.box.y + first, h.box.width, bandRows};
        part.core = h.cores[b];
        part.surface.reset(cairo_surface_reference(h.bands[b].get()));
        part.pieces.push_back(
            {{0, 0, h.box.width, bandRows},
             SurfacePtr(cairo_surface_reference(h.bands[b].get())),
             h.opaque[b] ? SurfacePtr(cairo_surface_reference(h.opaque[b].get())) : nullptr});
        DrawnLook band = moved;
        band.box = {moved.box.x, moved.box.y + first, h.box.width, bandRows};
        shown.push_back(band);
        partOf.push_back(parts.size() - 1);
      }
    }
    for (size_t k = 0; k < shown.size(); ++k) shown[k].entry = &parts[partOf[k]];

    cairo_surface_t* surface = surfaceOf(stripe);
    cairo_surface_mark_dirty(surface);
    {
      ContextPtr cr(cairo_create(surface));
      setup.composer.composeHeld(cr.get(), shown, {{0, 0, width, n}}, setup.clearColor);
    }
    cairo_surface_flush(surface);
    parts.clear();
    if (!sink({stripe.pixels(), width, n, stripe.stride()}, y0)) return false;

    // What no later stripe needs goes.
    for (HeldLook& h : held)
      for (size_t b = 0; b < h.bands.size(); ++b)
        if (h.bands[b] && h.endRow[b] <= y0 + n) {
          h.opaque[b].reset();
          h.bands[b].reset();
        }
  }
  return true;
}

}  // namespace dressup::render

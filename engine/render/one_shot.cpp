#include "engine/render/one_shot.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <utility>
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
// Helpers cost tens of microseconds to start: worth it only for much to paint.
constexpr long long kAreaForHelpers = 256 * 256;

// A look the first frame keeps, held here one band of rows at a time.
struct HeldLook {
  const LookKey* key = nullptr;
  IntRect box;                     // the cache's, relative to a placement
  std::vector<SurfacePtr> bands;   // painted and still needed; else null
  std::vector<SurfacePtr> opaque;  // each band seen as RGB24 where it has an opaque core
  std::vector<IntRect> cores;      // relative to the band
  std::vector<int> endRow;         // per band: the device row below every placement's use of it
};

// The looks a first frame keeps, and per drawn look the one it shows (-1: drawn uncached).
struct HeldLooks {
  std::vector<HeldLook> looks;
  std::vector<int> of;
};

struct BandTask {
  HeldLook* look;
  int band;
};

int bandHeight(const IntRect& box, int band) {
  const int per = LookCache::bandRows(box);
  return std::min(per, box.height - band * per);
}

// The bands of a held look that a placement at `drawn` shows in the device rows of `seen`.
uint32_t bandsSeen(const HeldLook& look, const IntRect& drawn, const IntRect& seen) {
  return LookCache::bandsOfRows(look.box, seen.y - drawn.y, seen.height);
}

bool hasBand(uint32_t bands, size_t band) {
  return (bands & (1u << band)) != 0;
}

HeldLook& startHolding(std::vector<HeldLook>& held, const DrawnLook& look) {
  const size_t n = static_cast<size_t>(LookCache::bandCount(look.entry->box));
  HeldLook& h = held.emplace_back();
  h.key = &look.placement.key;
  h.box = look.entry->box;
  h.bands.resize(n);
  h.opaque.resize(n);
  h.cores.resize(n);
  h.endRow.assign(n, 0);
  return h;
}

// A band stays until the rows below every placement's use of it are written.
void noteRowsNeeded(HeldLook& h, const DrawnLook& look, const IntRect& seen) {
  const uint32_t bands = bandsSeen(h, look.box, seen);
  const int per = LookCache::bandRows(h.box);
  for (size_t b = 0; b < h.bands.size(); ++b)
    if (hasBand(bands, b))
      h.endRow[b] = std::max(h.endRow[b], look.box.y + static_cast<int>(b) * per +
                                              bandHeight(h.box, static_cast<int>(b)));
}

// A first frame keeps the looks it meets in order while the budget lasts (none of its own is
// pushed out for another) and draws the others uncached.
HeldLooks chooseHeldLooks(const std::vector<DrawnLook>& looks, const IntRect& target,
                          size_t budget) {
  HeldLooks held;
  held.looks.reserve(looks.size());
  held.of.assign(looks.size(), -1);
  std::unordered_map<const CachedLook*, int> byEntry;
  size_t bytes = 0;
  for (size_t i = 0; i < looks.size(); ++i) {
    const DrawnLook& look = looks[i];
    const IntRect seen = intersect(look.box, target);
    if (isEmpty(seen)) continue;
    auto [it, added] = byEntry.try_emplace(look.entry, -1);
    if (added) {
      const size_t wanted = LookCache::keepableBytes(look.entry->box, budget);
      if (wanted && bytes + wanted <= budget) {
        bytes += wanted;
        it->second = static_cast<int>(held.looks.size());
        startHolding(held.looks, look);
      }
    }
    held.of[i] = it->second;
    if (it->second >= 0) noteRowsNeeded(held.looks[static_cast<size_t>(it->second)], look, seen);
  }
  return held;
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

// Freed bands' memory serves the next ones instead of fresh pages cleared by the system.
std::shared_ptr<RasterPool> bandMemory() {
  std::shared_ptr<RasterPool> memory = RasterPool::make();
  memory->setRoom(kKeptFreeBytes);
  return memory;
}

// One frame written a stripe of rows at a time, holding only the bands the stripes still need.
class StripeDrawing {
 public:
  StripeDrawing(const OneShotSetup& setup, const std::vector<DrawnLook>& looks, HeldLooks held,
                int width, int rows)
      : setup_(setup),
        looks_(looks),
        held_(std::move(held)),
        memory_(bandMemory()),
        stripe_(width, rows),
        width_(width),
        rows_(rows) {}

  bool draw(int height, const RowSink& sink) {
    if (stripe_.width() == 0) return false;
    for (int y0 = 0; y0 < height; y0 += rows_) {
      const IntRect strip{0, y0, width_, std::min(rows_, height - y0)};
      if (!paintNewBands(strip)) return false;
      layOutStripe(strip);
      if (!composeAndHandOut(strip, sink)) return false;
      dropBandsDoneBy(strip.y + strip.height);
    }
    return true;
  }

 private:
  // The bands this stripe shows that are not painted yet, all at once.
  bool paintNewBands(const IntRect& strip) {
    tasks_.clear();
    long long area = 0;
    for (size_t i = 0; i < looks_.size(); ++i) {
      if (held_.of[i] < 0) continue;
      const IntRect seen = intersect(looks_[i].box, strip);
      if (isEmpty(seen)) continue;
      HeldLook& h = held_.looks[static_cast<size_t>(held_.of[i])];
      const uint32_t bands = bandsSeen(h, looks_[i].box, seen);
      for (size_t b = 0; b < h.bands.size(); ++b) {
        if (!hasBand(bands, b) || h.bands[b]) continue;
        const int bandRows = bandHeight(h.box, static_cast<int>(b));
        // A whole look's raster cleared through cairo, which then knows it is clear, as the
        // cache's are; a band clears its own rows.
        h.bands[b] = memory_->raster(h.box.width, bandRows, h.bands.size() == 1);
        if (cairo_surface_status(h.bands[b].get()) != CAIRO_STATUS_SUCCESS) return false;
        tasks_.push_back({&h, static_cast<int>(b)});
        area += static_cast<long long>(h.box.width) * bandRows;
      }
    }
    std::atomic<size_t> next{0};
    setup_.pool.run(area >= kAreaForHelpers ? std::min(setup_.painters, tasks_.size()) : 1, [&] {
      for (size_t t; (t = next.fetch_add(1)) < tasks_.size();) paintBand(tasks_[t]);
    });
    return true;
  }

  // The stripe's looks in its own rows, a kept look's bands each as a look of its own: they do
  // not overlap, so each pixel takes the same steps in the same order.
  void layOutStripe(const IntRect& strip) {
    parts_.clear();
    shown_.clear();
    partOf_.clear();
    for (size_t i = 0; i < looks_.size(); ++i) {
      const DrawnLook& look = looks_[i];
      const IntRect seen = intersect(look.box, strip);
      if (isEmpty(seen)) continue;
      DrawnLook moved = look;
      moved.placement.y -= strip.y;
      moved.box.y -= strip.y;
      if (held_.of[i] < 0) {
        parts_.emplace_back().box = look.entry->box;  // no raster: drawn uncached, in tiles
        shown_.push_back(moved);
        partOf_.push_back(parts_.size() - 1);
        continue;
      }
      const HeldLook& h = held_.looks[static_cast<size_t>(held_.of[i])];
      showBands(h, moved, bandsSeen(h, look.box, seen));
    }
    // Pointers into the parts only once they have stopped growing.
    for (size_t k = 0; k < shown_.size(); ++k) shown_[k].entry = &parts_[partOf_[k]];
  }

  void showBands(const HeldLook& h, const DrawnLook& moved, uint32_t bands) {
    const int per = LookCache::bandRows(h.box);
    for (size_t b = 0; b < h.bands.size(); ++b) {
      if (!hasBand(bands, b)) continue;
      const int first = static_cast<int>(b) * per;
      const int bandRows = bandHeight(h.box, static_cast<int>(b));
      CachedLook& part = parts_.emplace_back();
      part.box = {h.box.x, h.box.y + first, h.box.width, bandRows};
      part.core = h.cores[b];
      part.surface.reset(cairo_surface_reference(h.bands[b].get()));
      part.pieces.push_back(
          {{0, 0, h.box.width, bandRows},
           SurfacePtr(cairo_surface_reference(h.bands[b].get())),
           h.opaque[b] ? SurfacePtr(cairo_surface_reference(h.opaque[b].get())) : nullptr});
      DrawnLook band = moved;
      band.box = {moved.box.x, moved.box.y + first, h.box.width, bandRows};
      shown_.push_back(band);
      partOf_.push_back(parts_.size() - 1);
    }
  }

  bool composeAndHandOut(const IntRect& strip, const RowSink& sink) {
    cairo_surface_t* surface = surfaceOf(stripe_);
    cairo_surface_mark_dirty(surface);
    {
      ContextPtr cr(cairo_create(surface));
      setup_.composer.composeHeld(cr.get(), shown_, {{0, 0, width_, strip.height}},
                                  setup_.clearColor);
    }
    cairo_surface_flush(surface);
    parts_.clear();
    return sink({stripe_.pixels(), width_, strip.height, stripe_.stride()}, strip.y);
  }

  // What no stripe from `row` down needs goes.
  void dropBandsDoneBy(int row) {
    for (HeldLook& h : held_.looks)
      for (size_t b = 0; b < h.bands.size(); ++b)
        if (h.bands[b] && h.endRow[b] <= row) {
          h.opaque[b].reset();
          h.bands[b].reset();
        }
  }

  const OneShotSetup& setup_;
  const std::vector<DrawnLook>& looks_;
  HeldLooks held_;
  std::shared_ptr<RasterPool> memory_;
  Image stripe_;
  const int width_;
  const int rows_;
  // Per stripe, kept for their capacity.
  std::vector<BandTask> tasks_;
  std::vector<CachedLook> parts_;
  std::vector<DrawnLook> shown_;
  std::vector<size_t> partOf_;  // per shown look, its entry in parts_
};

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
  const IntRect target{0, 0, width, height};
  HeldLooks held = chooseHeldLooks(list.looks(), target, setup.budget);
  StripeDrawing drawing(setup, list.looks(), std::move(held), width, rows);
  return drawing.draw(height, sink);
}

}  // namespace dressup::render

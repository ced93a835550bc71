/*
 * Draws a display tree into an image through a cache of rasterised looks, repainting only what
 * changed. A frame first decides between a full and a partial redraw, then updates its list of
 * placed looks, merges the changed rectangles into damage and has the composer paint that damage.
 * Snapshots and warming work on the same cache, but only drawFrame advances the record of the
 * previous frame that the next one is compared with.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <vector>

#include "engine/render/cairo_handles.h"
#include "engine/render/damage.h"
#include "engine/render/draw_list.h"
#include "engine/render/frame_composer.h"
#include "engine/render/frame_list.h"
#include "engine/render/look_cache.h"
#include "engine/render/one_shot.h"
#include "engine/render/painter_pool.h"
#include "engine/render/usable_cpus.h"
#include "engine/render/warming.h"

namespace dressup::render {
namespace {

// More painters than this wait on each other's memory more than they paint.
constexpr size_t kMaxPainters = 8;

// A count set in the options is taken as it is, even above kMaxPainters; the cap applies only to
// the count worked out from the CPUs.
size_t paintersFor(const RendererOptions& o) {
  return o.painters ? o.painters : std::min(kMaxPainters, usableCpus());
}

}  // namespace

struct Renderer::Impl {
  explicit Impl(RendererOptions o)
      : options(o),
        painters(paintersFor(o)),
        pool(o.painterPool ? o.painterPool : std::make_shared<PainterPool>()),
        cache(o.cacheBudgetBytes ? o.cacheBudgetBytes : budgetFor(o, 0, 0)),
        composer(cache, *pool, painters) {}

  // The ceiling is applied last, so it wins over a larger floor. With the default options a
  // 1920x1080 target wants 4 x 8,294,400 = 33,177,600 bytes and gets the 64 MiB floor, while
  // 3840x2160 gets the 132,710,400 it wants. The constructor passes 0 x 0, which gives the floor
  // until a frame knows its target.
  static size_t budgetFor(const RendererOptions& o, int width, int height) {
    if (o.cacheBudgetBytes) return o.cacheBudgetBytes;
    const double frame = 4.0 * width * height;
    const size_t wanted = std::max(o.cacheFloorBytes, static_cast<size_t>(o.cacheFrames * frame));
    return std::min(wanted, std::max<size_t>(o.cacheCeilingBytes, 1));
  }

  std::vector<DrawnLook> placeAll(const std::vector<DrawItem>& items) {
    std::vector<DrawnLook> out;
    out.reserve(items.size());
    for (const DrawItem& item : items) {
      if (auto drawn = drawnLook(cache, item.id, item.look, item.matrix, item.color)) {
        out.push_back(*drawn);
      }
    }
    return out;
  }

  RendererOptions options;
  size_t painters;  // threads that paint and write frames, this one included
  std::shared_ptr<PainterPool> pool;
  LookCache cache;
  // Built from the cache and the pool, so both must stay declared above it: members are
  // initialised in this order.
  FrameComposer composer;
  Warming warming;

  // What the previous frame drew, and where.
  FrameList frame;
  std::vector<IntRect> changed;  // kept for its capacity
  uint64_t stageSerial = 0;
  uint64_t revision = 0;
  uint64_t targetSerial = 0;
  bool invalid = true;
};

Renderer::Renderer(RendererOptions options) : impl_(std::make_unique<Impl>(options)) {}
Renderer::~Renderer() = default;

FrameStats Renderer::drawFrame(display::Stage& stage, Image& target) {
  FrameStats stats;
  drawFrame(stage, target, stats);
  return stats;
}

void Renderer::drawFrame(display::Stage& stage, Image& target, FrameStats& stats) {
  // Moved out before the reset below, so that the vector's capacity survives it.
  std::vector<IntRect> damage = std::move(stats.damage);
  damage.clear();
  stats = {};
  // The damage's memory goes back to the caller whatever the frame does.
  struct Hand {
    FrameStats& stats;
    std::vector<IntRect>& damage;
    ~Hand() { stats.damage = std::move(damage); }
  } hand{stats, damage};
  if (target.width() == 0 || target.height() == 0) return;
  Impl& d = *impl_;
  // Serials are compared rather than addresses, since a new stage or image may take a freed one's
  // memory.
  bool full = d.invalid || d.stageSerial != stage.serial() || d.targetSerial != target.serial();
  uint64_t revision = stage.revision();
  if (!full && revision == d.revision) return;

  // The cache's counters run on across frames; this frame's share is the difference taken at the
  // end.
  const size_t rasterisedBefore = d.cache.rasterised();
  const size_t paintedBefore = d.cache.pixelsPainted();
  d.cache.setBudget(Impl::budgetFor(d.options, target.width(), target.height()));
  d.changed.clear();
  stats.looksPlaced = d.frame.update(stage, d.cache, full, d.changed);
  const IntRect whole{0, 0, target.width(), target.height()};
  if (full)
    damage.push_back(whole);
  else
    mergeRects(d.changed, whole, damage);

  // The frame list has taken in this revision by now, so the record moves on even when no damage
  // came of it. Otherwise the next call would miss the early return above with nothing changed.
  d.stageSerial = stage.serial();
  d.revision = revision;
  d.targetSerial = target.serial();
  d.invalid = false;
  if (damage.empty()) return;

  cairo_surface_t* surface = surfaceOf(target);
  // The pixels may have been written without cairo since the last frame; this makes cairo drop
  // what it assumes about them. The flush after composing completes its drawing before the pixels
  // are read directly.
  cairo_surface_mark_dirty(surface);
  ContextPtr cr(cairo_create(surface));
  stats.pixelsComposed =
      d.composer.compose(cr.get(), d.frame.looks(), damage, d.options.clearColor);
  cairo_surface_flush(surface);

  stats.drew = true;
  stats.looksRasterised = d.cache.rasterised() - rasterisedBefore;
  stats.pixelsPainted = d.cache.pixelsPainted() - paintedBefore;
}

bool Renderer::drawInStripes(display::Stage& stage, int width, int height, const RowSink& sink,
                             int stripeRows) {
  Impl& d = *impl_;
  const OneShotSetup setup{d.composer, *d.pool, d.painters,
                           Impl::budgetFor(d.options, width, height), d.options.clearColor};
  return drawOnce(setup, stage, width, height, sink, stripeRows);
}

// The flag stays set through a call with an empty target, which returns before clearing it.
void Renderer::invalidateAll() {
  impl_->invalid = true;
}

size_t Renderer::cacheBytes() const {
  return impl_->cache.bytes();
}

size_t Renderer::cacheBudget() const {
  return impl_->cache.budget();
}

const RendererOptions& Renderer::options() const {
  return impl_->options;
}

bool Renderer::warm(const std::vector<WarmView>& views, double sliceMs) {
  return impl_->warming.warm(impl_->cache, views, sliceMs);
}

bool Renderer::warmingHolds(display::Stage& stage) {
  return impl_->warming.holds(stage, impl_->cache);
}

// Walks the tree level by level and does not descend into a hidden view, so hidden views nested in
// it are not listed. The root's own visibility is not looked at.
std::vector<WarmView> hiddenViews(display::Stage& stage) {
  std::vector<WarmView> out;
  std::vector<display::ViewRef> level{stage.root()};
  while (!level.empty()) {
    std::vector<display::ViewRef> next;
    for (display::ViewRef v : level) {
      for (size_t i = 0; i < v.childCount(); ++i) {
        display::ViewRef c = v.childAt(i);
        if (c.visible())
          next.push_back(c);
        else
          out.push_back({c, std::nullopt, std::nullopt, 0, false});
      }
    }
    level = std::move(next);
  }
  return out;
}

Image Renderer::snapshot(display::ViewRef view, int width, int height, display::Rgba background) {
  Image image(width, height);
  if (image.width() == 0) return image;
  impl_->cache.beginUse();
  // Placed apart from the frame list, so the next drawFrame still compares with its own last
  // frame.
  std::vector<DrawnLook> looks = impl_->placeAll(collectDrawItems(view, false));
  cairo_surface_t* surface = surfaceOf(image);
  ContextPtr cr(cairo_create(surface));
  impl_->composer.compose(cr.get(), looks, {{0, 0, image.width(), image.height()}}, background);
  cairo_surface_flush(surface);
  return image;
}

}  // namespace dressup::render

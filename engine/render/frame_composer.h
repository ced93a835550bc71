#pragma once

#include <cairo.h>

#include <cstddef>
#include <span>
#include <vector>

#include "engine/render/damage.h"
#include "engine/render/look_cache.h"
#include "engine/render/missing_looks.h"
#include "engine/render/painter_pool.h"

namespace dressup::render {

// Writes the looks that meet a region into a target over a background: what is missing from
// the cache is painted first, then each look's raster (its opaque part copied, the rest blended)
// goes where it shows, and nothing that opaque looks in front hide is written. A large region
// is written in bands of rows at once.
class FrameComposer {
 public:
  FrameComposer(LookCache& cache, PainterPool& pool, size_t painters)
      : cache_(cache), missing_(cache, pool, painters), pool_(pool), painters_(painters) {}

  // `region` is already cut by cr's clip; returns the pixels written.
  size_t compose(cairo_t* cr, const std::vector<DrawnLook>& looks,
                 const std::vector<IntRect>& region, display::Rgba background);
  // The same for looks whose rasters their caller holds: the entries are read as they are, the
  // cache is not asked, and a look with no raster is drawn uncached.
  size_t composeHeld(cairo_t* cr, const std::vector<DrawnLook>& looks,
                     const std::vector<IntRect>& region, display::Rgba background);

 private:
  struct Occluder {
    size_t index;  // of its look
    IntRect core;  // in device pixels
  };
  // One source written over some pieces of the target: a look's raster (or its opaque part) at
  // its place, an uncached look, or with neither the background.
  struct Step {
    cairo_surface_t* source;
    const DrawnLook* tiled;
    int x, y;
    std::vector<IntRect> pieces;
    const PixelRuns* runs = nullptr;  // filled in at (x, y) instead of a source
  };

  // The front-most look whose opaque part covers the whole region (none: 0 and not `covered`).
  static size_t firstShown(const std::vector<DrawnLook>& looks, const std::vector<IntRect>& region,
                           bool& covered);
  // The largest opaque middles in front of `first`, within `all`.
  void findOccluders(const std::vector<DrawnLook>& looks, size_t first, const IntRect& all);
  size_t composeLooks(cairo_t* cr, const std::vector<DrawnLook>& looks,
                      const std::vector<IntRect>& region, display::Rgba background, bool fromCache);
  // The steps of one look; false where it is drawn uncached, in tiles.
  bool addSteps(const DrawnLook& look, size_t index, const std::vector<IntRect>& region,
                bool fromCache);
  // The pieces of `parts` inside the region and not hidden by an occluder from look `from` on.
  void shown(std::span<const IntRect> parts, const std::vector<IntRect>& region,
             const std::vector<Occluder>& occluders, size_t from, std::vector<IntRect>& out);
  Step& addStep(cairo_surface_t* source, const DrawnLook* tiled, int x, int y,
                const PixelRuns* runs = nullptr);
  void write(cairo_t* cr, std::span<const Step> steps, const IntRect& all,
             display::Rgba background);
  // The steps written into `target` by `writers` threads, each over its own band of the rows of
  // `all` and through its own surface on the target's pixels; false (nothing written) when the
  // target cannot be shared so.
  bool writeInBands(cairo_surface_t* target, std::span<const Step> steps, const IntRect& all,
                    size_t writers, display::Rgba background);

  LookCache& cache_;
  MissingLooks missing_;
  PainterPool& pool_;
  size_t painters_;
  // Kept for their capacity: a steady frame allocates nothing.
  std::vector<Occluder> occluders_, over_;
  std::vector<IntRect> left_;
  std::vector<Step> stepPool_;  // the first `stepCount_` are this frame's; the rest keep memory
  size_t stepCount_ = 0;
};

}  // namespace dressup::render

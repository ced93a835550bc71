#include "engine/render/renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <span>
#include <system_error>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include "engine/render/cairo_handles.h"
#include "engine/render/damage.h"
#include "engine/render/draw_list.h"
#include "engine/render/frame_list.h"
#include "engine/render/look_cache.h"
#include "engine/render/look_painter.h"
#include "engine/render/pixel_runs.h"
#include "engine/render/usable_cpus.h"

namespace dressup::render {
namespace {

void setColor(cairo_t* cr, display::Rgba c) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void clipTo(cairo_t* cr, const std::vector<IntRect>& rects) {
  cairo_new_path(cr);
  for (const IntRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_clip(cr);
}

bool contains(const IntRect& outer, const std::vector<IntRect>& rects) {
  for (const IntRect& r : rects)
    if (intersect(r, outer) != r) return false;
  return true;
}

IntRect coreOf(const DrawnLook& look, const CachedLook& entry) {
  if (isEmpty(entry.core)) return {};
  return {look.box.x + entry.core.x, look.box.y + entry.core.y, entry.core.width,
          entry.core.height};
}

#ifndef __EMSCRIPTEN__
// Threads kept for painting and writing frames, shared by every renderer: starting one costs tens
// of microseconds, which a frame of a millisecond or two should not pay each time.
class Painters {
 public:
  static Painters& shared() {
    static Painters painters;
    return painters;
  }

  ~Painters() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Runs `work` on `wanted` threads, this one included, and returns once every call returned.
  // While another renderer's thread has the helpers, this one does all the work itself.
  void run(size_t wanted, const std::function<void()>& work) {
    if (wanted <= 1) return work();
    std::unique_lock user(user_, std::try_to_lock);
    if (!user.owns_lock()) return work();
    {
      std::lock_guard lock(mutex_);
      while (threads_.size() + 1 < wanted) {
        try {
          threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
          break;  // no more threads: fewer helpers
        }
      }
      work_ = &work;
      wanted_ = std::min(wanted - 1, threads_.size());
      taken_ = 0;
      ++round_;
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    wanted_ = taken_;  // helpers that have not started are not waited for
    done_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
  }

 private:
  Painters() = default;

  void serve() {
    std::unique_lock lock(mutex_);
    uint64_t seen = 0;
    while (true) {
      wake_.wait(lock, [&] { return stop_ || (round_ != seen && taken_ < wanted_); });
      if (stop_) return;
      seen = round_;
      ++taken_;
      ++busy_;
      const std::function<void()>* work = work_;
      lock.unlock();
      (*work)();
      lock.lock();
      if (--busy_ == 0) done_.notify_all();
    }
  }

  std::mutex user_;  // held by the renderer thread whose work the helpers do
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void()>* work_ = nullptr;
  uint64_t round_ = 0;
  size_t wanted_ = 0, taken_ = 0, busy_ = 0;
  bool stop_ = false;
};
#endif

// Runs `work` on up to `jobs` threads but no more than `painters`, this one included; each call
// takes jobs until none is left.
void runOnPainters(size_t painters, size_t jobs, const std::function<void()>& work) {
#ifndef __EMSCRIPTEN__
  Painters::shared().run(std::min(painters, jobs), work);
#else
  (void)painters;
  (void)jobs;
  work();
#endif
}

// More painters than this wait on each other's memory more than they paint.
constexpr size_t kMaxPainters = 8;

size_t paintersFor(const RendererOptions& o) {
  return o.painters ? o.painters : std::min(kMaxPainters, usableCpus());
}

}  // namespace

struct Renderer::Impl {
  explicit Impl(RendererOptions o)
      : options(o),
        painters(paintersFor(o)),
        cache(o.cacheBudgetBytes ? o.cacheBudgetBytes : budgetFor(o, 0, 0)) {}

  static size_t budgetFor(const RendererOptions& o, int width, int height) {
    if (o.cacheBudgetBytes) return o.cacheBudgetBytes;
    const double frame = 4.0 * width * height;
    const size_t wanted = std::max(o.cacheFloorBytes, static_cast<size_t>(o.cacheFrames * frame));
    return std::min(wanted, std::max<size_t>(o.cacheCeilingBytes, 1));
  }

  RendererOptions options;
  size_t painters;  // threads that paint and write frames, this one included
  LookCache cache;
  size_t trimmedAt = 0;  // the cache's dropped bytes when the heap was last trimmed

  // What the last finished warming placed, for warmingHolds().
  struct Warmed {
    bool finished = false;
    uint64_t stageSerial = 0;
    uint64_t revision = 0;
    size_t bytesDropped = 0;
    std::vector<display::ViewId> views;    // sorted
    std::vector<display::ViewId> related;  // the views and their ancestors, sorted
  } warmed;
  std::vector<display::ViewChangeRecord> warmChanges;  // kept for its capacity

  static bool before(display::ViewId a, display::ViewId b) {
    return a.slot != b.slot ? a.slot < b.slot : a.generation < b.generation;
  }
  static bool holds(const std::vector<display::ViewId>& sorted, display::ViewId id) {
    return std::binary_search(sorted.begin(), sorted.end(), id, before);
  }
  void finishWarming(const std::vector<WarmView>& views) {
    warmed = {};
    display::Stage* stage = nullptr;
    for (const WarmView& w : views) {
      if (!w.view.alive()) continue;
      stage = w.view.stage();
      warmed.views.push_back(w.view.id());
      for (display::ViewRef v = w.view; v; v = v.parent()) warmed.related.push_back(v.id());
    }
    if (!stage) return;
    for (auto* ids : {&warmed.views, &warmed.related}) {
      std::sort(ids->begin(), ids->end(), before);
      ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    }
    warmed.finished = true;
    warmed.stageSerial = stage->serial();
    warmed.revision = stage->revision();
    warmed.bytesDropped = cache.bytesDropped();
  }

  // What the previous frame drew, and where.
  FrameList frame;
  std::vector<IntRect> changed;  // kept for its capacity
  uint64_t stageSerial = 0;
  uint64_t revision = 0;
  uint64_t targetSerial = 0;
  bool invalid = true;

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

  // A look too large to keep is rasterised in tiles fixed to the look, only those the region
  // needs. cairo's pixels near a surface edge depend a little on where that edge lies, so the
  // tiles never depend on the damage: a redrawn part always matches the frame around it.
  void drawInTiles(cairo_t* cr, const DrawnLook& look, const std::vector<IntRect>& region) {
    constexpr int kTile = 256;
    const IntRect& box = look.box;
    IntRect wanted;
    for (const IntRect& r : region) wanted = unite(wanted, intersect(r, box));
    if (isEmpty(wanted)) return;
    int firstX = (wanted.x - box.x) / kTile, lastX = (wanted.x + wanted.width - 1 - box.x) / kTile;
    int firstY = (wanted.y - box.y) / kTile, lastY = (wanted.y + wanted.height - 1 - box.y) / kTile;
    for (int j = firstY; j <= lastY; ++j)
      for (int i = firstX; i <= lastX; ++i) {
        IntRect tile{box.x + i * kTile, box.y + j * kTile, std::min(kTile, box.width - i * kTile),
                     std::min(kTile, box.height - j * kTile)};
        bool needed = false;
        for (const IntRect& r : region) needed = needed || overlaps(r, tile);
        if (needed) drawInPlace(cr, look, tile);
      }
  }

  void drawInPlace(cairo_t* cr, const DrawnLook& look, const IntRect& piece) {
    if (isEmpty(piece)) return;
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, piece.width, piece.height));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return;
    {
      ContextPtr pieceCr(cairo_create(s.get()));
      Placement at = look.placement;
      at.x -= piece.x;
      at.y -= piece.y;
      cairo_matrix_t m = toCairo(drawingMatrix(at));
      cairo_set_matrix(pieceCr.get(), &m);
      paintLook(pieceCr.get(), *at.key.look, at.key.color);
    }
    cairo_surface_flush(s.get());
    cairo_set_source_surface(cr, s.get(), piece.x, piece.y);
    cairo_rectangle(cr, piece.x, piece.y, piece.width, piece.height);
    cairo_fill(cr);
  }

  // Rasterises what the looks from `first` on need for the region and is not cached yet, several
  // at once: a cold frame costs what its largest look costs, not the sum. A large look is painted
  // in bands of rows, each its own task, so that it does not hold up the rest; only the bands
  // the region shows are painted, the others when a later frame shows them.
  void paintMissing(const std::vector<DrawnLook>& looks, size_t first,
                    const std::vector<IntRect>& region) {
    struct Job {
      const LookKey* key;
      CachedLook* entry;
      uint32_t bands;  // to paint; all of them for a look painted whole
      bool kept;       // into the kept raster of an entry
      LookCache::Raster raster;
    };
    std::vector<Job> jobs;
    for (size_t i = first; i < looks.size(); ++i) {
      const IntRect& box = looks[i].box;
      uint32_t needed = 0;
      for (const IntRect& r : region) {
        const IntRect seen = intersect(r, box);
        if (!isEmpty(seen)) needed |= LookCache::bandsOfRows(box, seen.y - box.y, seen.height);
      }
      if (!needed) continue;
      CachedLook& entry = *looks[i].entry;
      if (entry.kept()) {
        if (const uint32_t missing = needed & ~entry.bandsPainted)
          jobs.push_back({&looks[i].placement.key, &entry, missing, true, {}});
      } else if (cache.admit(entry, true)) {
        jobs.push_back({&looks[i].placement.key, &entry, needed, false, {}});
      }
    }
    if (jobs.empty()) return;
    auto area = [](const IntRect& r) { return static_cast<long long>(r.width) * r.height; };
    // The largest first, so that no painter is left with a big one at the end.
    std::sort(jobs.begin(), jobs.end(),
              [&](const Job& a, const Job& b) { return area(a.entry->box) > area(b.entry->box); });
    struct Task {
      size_t job;
      int band;  // -1: the whole look
    };
    std::vector<Task> tasks;
    long long total = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
      Job& job = jobs[i];
      const IntRect& box = job.entry->box;
      total += area(box);
      if (LookCache::bandCount(box) == 1) {
        tasks.push_back({i, -1});
        continue;
      }
      if (!job.kept) {
        job.raster.surface = cache.blankRaster(box);
        if (!job.raster.surface) continue;
      }
      for (int b = 0; b < LookCache::bandCount(box); ++b)
        if (job.bands & (1u << b)) tasks.push_back({i, b});
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t t; (t = next.fetch_add(1)) < tasks.size();) {
        Job& job = jobs[tasks[t].job];
        if (tasks[t].band < 0) {
          job.raster = cache.paint(*job.key, job.entry->box);
        } else {
          cairo_surface_t* raster = job.kept ? job.entry->surface.get() : job.raster.surface.get();
          LookCache::paintBand(raster, *job.key, job.entry->box, tasks[t].band);
        }
      }
    };
    // Helpers cost tens of microseconds to start: worth it only for much to paint.
    constexpr long long kAreaForHelpers = 256 * 256;
    runOnPainters(painters, total >= kAreaForHelpers ? tasks.size() : 1, work);
    // The cores of the banded looks, which need their painted rows.
    std::vector<size_t> banded;
    for (size_t i = 0; i < jobs.size(); ++i) {
      Job& job = jobs[i];
      if (LookCache::bandCount(job.entry->box) == 1) continue;
      cairo_surface_t* raster = job.kept ? job.entry->surface.get() : job.raster.surface.get();
      if (!raster) continue;
      // Painted through other surfaces: cairo must forget what it knew of its pixels.
      cairo_surface_mark_dirty(raster);
      job.raster.bands = job.bands | (job.kept ? job.entry->bandsPainted : 0);
      banded.push_back(i);
    }
    next = 0;
    runOnPainters(painters, banded.size(), [&] {
      for (size_t b; (b = next.fetch_add(1)) < banded.size();) {
        Job& job = jobs[banded[b]];
        cairo_surface_t* raster = job.kept ? job.entry->surface.get() : job.raster.surface.get();
        job.raster.core = LookCache::coreOf(raster, job.entry->box, job.raster.bands);
      }
    });
    for (Job& job : jobs) {
      if (job.kept) {
        cache.addBands(*job.key, *job.entry, job.raster.bands, job.raster.core);
      } else {
        cache.store(*job.key, *job.entry, std::move(job.raster));
      }
    }
  }

  // The pieces of `parts` inside the region and not hidden by an occluder from look `from` on.
  struct Occluder {
    size_t index;  // of its look
    IntRect core;  // in device pixels
  };
  void shown(std::span<const IntRect> parts, const std::vector<IntRect>& region,
             const std::vector<Occluder>& occluders, size_t from, std::vector<IntRect>& out) {
    out.clear();
    for (const IntRect& part : parts)
      for (const IntRect& r : region) {
        const IntRect piece = intersect(part, r);
        if (!isEmpty(piece)) out.push_back(piece);
      }
    for (const Occluder& o : occluders) {
      if (o.index < from) continue;
      left.clear();
      for (const IntRect& piece : out) {
        IntRect parts[4];
        const size_t n = around(piece, intersect(piece, o.core), parts);
        left.insert(left.end(), parts, parts + n);
      }
      out.assign(left.begin(), left.end());
    }
  }
  std::vector<IntRect> left;  // kept for its capacity, as the members below

  // One source written over some pieces of the target: a look's raster (or its opaque part) at
  // its place, an uncached look, or with neither the background.
  struct Step {
    cairo_surface_t* source;
    const DrawnLook* tiled;
    int x, y;
    std::vector<IntRect> pieces;
    const PixelRuns* runs = nullptr;  // filled in at (x, y) instead of a source
  };

  // A step of runs, written straight into the pixels of `target`, an image surface.
  static void fillRuns(cairo_surface_t* target, const Step& step, const IntRect& within) {
    cairo_surface_flush(target);
    uint8_t* data = cairo_image_surface_get_data(target);
    if (!data || cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) return;
    const int stride = cairo_image_surface_get_stride(target);
    const IntRect bounds{0, 0, cairo_image_surface_get_width(target),
                         cairo_image_surface_get_height(target)};
    for (const IntRect& p : step.pieces) {
      const IntRect piece = intersect(intersect(p, within), bounds);
      if (isEmpty(piece)) continue;
      step.runs->fill(data, stride, step.x, step.y, piece);
      cairo_surface_mark_dirty_rectangle(target, piece.x, piece.y, piece.width, piece.height);
    }
  }

  static void setSource(cairo_t* cr, const Step& step, display::Rgba background) {
    if (step.source) {
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_set_source_surface(cr, step.source, step.x, step.y);
    } else {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      setColor(cr, background);
    }
  }

  // The steps written into `target` by `writers` threads, each over its own band of the rows of
  // `all` and through its own surface on the target's pixels; false (nothing written) when the
  // target cannot be shared so.
  bool writeInBands(cairo_surface_t* target, std::span<const Step> steps, const IntRect& all,
                    size_t writers, display::Rgba background) {
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_surface_flush(target);
    uint8_t* data = cairo_image_surface_get_data(target);
    if (!data) return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    // Bands of about equal work: cut where the pieces' pixels above reach each share.
    std::vector<long long> perRow(static_cast<size_t>(all.height), 0);
    long long total = 0;
    for (const Step& step : steps)
      for (const IntRect& p : step.pieces)
        for (int y = p.y; y < p.y + p.height; ++y) {
          perRow[static_cast<size_t>(y - all.y)] += p.width;
          total += p.width;
        }
    std::vector<int> cuts{all.y};
    long long sum = 0;
    for (int y = 0; y < all.height && cuts.size() < writers; ++y) {
      sum += perRow[static_cast<size_t>(y)];
      if (sum * static_cast<long long>(writers) >= total * static_cast<long long>(cuts.size()))
        cuts.push_back(all.y + y + 1);
    }
    cuts.push_back(all.y + all.height);
    std::atomic<size_t> next{0};
    runOnPainters(painters, cuts.size() - 1, [&] {
      for (size_t b; (b = next.fetch_add(1)) + 1 < cuts.size();) {
        const IntRect band{all.x, cuts[b], all.width, cuts[b + 1] - cuts[b]};
        if (isEmpty(band)) continue;
        SurfacePtr surface(
            cairo_image_surface_create_for_data(data, format, width, height, stride));
        ContextPtr cr(cairo_create(surface.get()));
        for (const Step& step : steps) {
          if (step.runs) {
            fillRuns(surface.get(), step, band);
            continue;
          }
          bool any = false;
          for (const IntRect& p : step.pieces) {
            const IntRect piece = intersect(p, band);
            if (isEmpty(piece)) continue;
            if (!any) setSource(cr.get(), step, background);
            any = true;
            cairo_rectangle(cr.get(), piece.x, piece.y, piece.width, piece.height);
          }
          if (any) cairo_fill(cr.get());
        }
        cairo_surface_flush(surface.get());
      }
    });
    cairo_surface_mark_dirty(target);
    return true;
  }

  static void fillPieces(cairo_t* cr, const std::vector<IntRect>& pieces) {
    for (const IntRect& p : pieces) cairo_rectangle(cr, p.x, p.y, p.width, p.height);
    if (!pieces.empty()) cairo_fill(cr);
  }

  std::vector<Occluder> occluders, over;
  std::vector<Step> stepPool;  // the first `stepCount` are this frame's; the rest keep memory
  size_t stepCount = 0;
  Step& addStep(cairo_surface_t* source, const DrawnLook* tiled, int x, int y,
                const PixelRuns* runs = nullptr) {
    // Room for what a step usually holds, so that steps that take turns holding more do not
    // each grow in its turn.
    constexpr size_t kPiecesAtFirst = 16;
    if (stepCount == stepPool.size()) stepPool.emplace_back().pieces.reserve(kPiecesAtFirst);
    Step& step = stepPool[stepCount++];
    step.source = source;
    step.tiled = tiled;
    step.x = x;
    step.y = y;
    step.runs = runs;
    return step;
  }

  // Draws the looks that meet the region (already cut by cr's clip) over `background`; returns
  // the pixels written.
  size_t compose(cairo_t* cr, const std::vector<DrawnLook>& looks,
                 const std::vector<IntRect>& region, display::Rgba background) {
    cairo_save(cr);
    clipTo(cr, region);
    // Whatever lies behind the front-most look whose opaque part covers the whole region never
    // shows: start there, without clearing.
    size_t first = 0;
    bool covered = false;
    for (size_t i = looks.size(); i-- > 0 && !covered;) {
      if (!contains(looks[i].box, region)) continue;
      const CachedLook& entry = *looks[i].entry;
      if (entry.kept() && contains(coreOf(looks[i], entry), region)) first = i, covered = true;
    }
    paintMissing(looks, first, region);
    IntRect all;
    for (const IntRect& r : region) all = unite(all, r);
    // Nor does what lies behind the opaque middles of the largest looks in front, which are
    // copied whole over it.
    constexpr size_t kOccluders = 4;
    occluders.clear();
    for (size_t i = first; i < looks.size(); ++i) {
      const CachedLook& entry = *looks[i].entry;
      if (!entry.kept()) continue;
      const IntRect core = intersect(coreOf(looks[i], entry), all);
      if (!isEmpty(core)) occluders.push_back({i, core});
    }
    auto area = [](const IntRect& r) { return static_cast<long long>(r.width) * r.height; };
    std::sort(occluders.begin(), occluders.end(),
              [&](const Occluder& a, const Occluder& b) { return area(a.core) > area(b.core); });
    if (occluders.size() > kOccluders) occluders.resize(kOccluders);

    // What to write, in order: each step fills its pieces from one source.
    stepCount = 0;
    bool tiled = false;
    if (!covered) {
      // Behind every look: the background, where no opaque middle will be copied.
      over = occluders;
      if (!looks.empty()) {
        // The back look's opaque middle too, even when it is not among the largest.
        const CachedLook& entry = *looks.front().entry;
        if (entry.kept()) over.push_back({0, intersect(coreOf(looks.front(), entry), all)});
      }
      shown({&all, 1}, region, over, 0, addStep(nullptr, nullptr, 0, 0).pieces);
    }
    for (size_t i = first; i < looks.size(); ++i) {
      const DrawnLook& look = looks[i];
      bool meets = false;
      for (const IntRect& r : region) meets = meets || overlaps(r, look.box);
      if (!meets) continue;
      CachedLook& entry = *look.entry;
      if (cache.keep(look.placement.key, entry)) {
        const IntRect core = coreOf(look, entry);
        if (entry.coreRuns)
          shown({&core, 1}, region, occluders, i + 1,
                addStep(nullptr, nullptr, core.x, core.y, &*entry.coreRuns).pieces);
        // The opaque part is copied, the rest blended; nothing outside the pieces shows.
        for (const RasterPiece& piece : entry.pieces) {
          const IntRect at{look.box.x + piece.rect.x, look.box.y + piece.rect.y, piece.rect.width,
                           piece.rect.height};
          const IntRect opaque = piece.opaque ? intersect(at, core) : IntRect{};
          if (!isEmpty(opaque))
            shown({&opaque, 1}, region, occluders, i + 1,
                  addStep(piece.opaque.get(), nullptr, at.x, at.y).pieces);
          IntRect rim[4];
          const size_t n = around(at, opaque, rim);
          shown({rim, n}, region, occluders, i + 1,
                addStep(piece.pixels.get(), nullptr, at.x, at.y).pieces);
        }
      } else {
        // Too large to keep, or no room beside this frame's other looks: only the tiles that
        // show are drawn.
        shown({&look.box, 1}, region, occluders, i + 1, addStep(nullptr, &look, 0, 0).pieces);
        tiled = true;
      }
    }
    const std::span<const Step> steps(stepPool.data(), stepCount);
    size_t pixels = 0;
    for (const Step& step : steps)
      for (const IntRect& p : step.pieces)
        pixels += static_cast<size_t>(p.width) * static_cast<size_t>(p.height);

    // A large region is written in bands of rows at once: each pixel still takes the same steps
    // in the same order, so the picture does not depend on how it was cut. Uncached looks are
    // painted as they are drawn, which stays on this thread.
    constexpr size_t kPixelsPerWriter = 128 * 1024;
    const size_t writers = tiled ? 1 : std::min(painters, pixels / kPixelsPerWriter);
    if (writers >= 2 && writeInBands(cairo_get_target(cr), steps, all, writers, background)) {
      cairo_restore(cr);
      return pixels;
    }
    for (const Step& step : steps) {
      if (step.runs) {
        fillRuns(cairo_get_target(cr), step, all);
      } else if (step.tiled) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        drawInTiles(cr, *step.tiled, step.pieces);
      } else {
        setSource(cr, step, background);
        fillPieces(cr, step.pieces);
      }
    }
    cairo_restore(cr);
    return pixels;
  }
};

Renderer::Renderer(RendererOptions options) : impl_(std::make_unique<Impl>(options)) {}
Renderer::~Renderer() = default;

FrameStats Renderer::drawFrame(display::Stage& stage, Image& target) {
  FrameStats stats;
  drawFrame(stage, target, stats);
  return stats;
}

void Renderer::drawFrame(display::Stage& stage, Image& target, FrameStats& stats) {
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
  bool full = d.invalid || d.stageSerial != stage.serial() || d.targetSerial != target.serial();
  uint64_t revision = stage.revision();
  if (!full && revision == d.revision) return;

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

  d.stageSerial = stage.serial();
  d.revision = revision;
  d.targetSerial = target.serial();
  d.invalid = false;
  if (damage.empty()) return;

  cairo_surface_t* surface = surfaceOf(target);
  cairo_surface_mark_dirty(surface);
  ContextPtr cr(cairo_create(surface));
  stats.pixelsComposed = d.compose(cr.get(), d.frame.looks(), damage, d.options.clearColor);
  cairo_surface_flush(surface);

  stats.drew = true;
  stats.looksRasterised = d.cache.rasterised() - rasterisedBefore;
  stats.pixelsPainted = d.cache.pixelsPainted() - paintedBefore;
}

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
  Impl& d = *impl_;
  const auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  // Painted rasters are packed before anything more is painted: that makes room for the rest.
  // False when the slice ran out first.
  auto packPainted = [&] {
    for (bool more = d.cache.packNext(); more; more = d.cache.packNext())
      if (elapsedMs() >= sliceMs) return false;
    return true;
  };
  if (!packPainted()) return true;
  auto placementsOf = [](const WarmView& w) {
    std::vector<Placement> out;
    if (!w.view.alive()) return out;
    display::ViewRef parent = w.view.parent();
    const display::Matrix parentMatrix = parent ? parent.globalMatrix() : display::Matrix{};
    const display::ColorTransform parentColor =
        parent ? parent.globalColorTransform() : display::ColorTransform{};
    const display::Matrix device = parentMatrix * w.matrix.value_or(w.view.matrix());
    const display::ColorTransform color =
        w.color.value_or(w.view.colorTransform()).concat(parentColor);
    const display::Library* library = w.view.library();
    const display::Symbol* symbol = w.view.symbol();
    const std::vector<DrawItem> items =
        w.state > 0 && library && symbol
            ? collectStateDrawItems(*library, *symbol, w.state, device, color)
            : collectDrawItems(w.view, false, device, color);
    for (const DrawItem& item : items)
      if (auto placement = place(item.look, item.matrix, item.color)) out.push_back(*placement);
    return out;
  };
  // Warming fills free room only, unless the view may displace: with none left there is
  // nothing more to paint for the others.
  constexpr size_t kLeastRoom = 64u << 10;
  // A view's placements are worked out when first needed: a slice that runs out early leaves
  // the rest of the list unplaced.
  std::vector<std::optional<std::vector<Placement>>> placed(views.size());
  auto placementsAt = [&](size_t i) -> const std::vector<Placement>& {
    if (!placed[i]) placed[i] = placementsOf(views[i]);
    return *placed[i];
  };
  // What the displacing views hold is found first, so that none of them pushes out another's:
  // when they do not fit together, the rest waits for its frame instead of churning.
  for (size_t i = 0; i < views.size(); ++i)
    if (views[i].displaces)
      for (const Placement& p : placementsAt(i)) d.cache.find(p.key, true);
  // Once nothing more can be pushed out, the rest only fills free room.
  bool mayDisplace = true;
  for (size_t i = 0; i < views.size(); ++i) {
    const WarmView& w = views[i];
    const bool displaces = w.displaces && mayDisplace;
    if (!displaces && d.cache.bytes() + kLeastRoom > d.cache.budget()) continue;
    for (const Placement& p : placementsAt(i)) {
      CachedLook& entry = d.cache.find(p.key, true);
      if (entry.kept() || isEmpty(entry.box)) continue;
      if (elapsedMs() >= sliceMs) return true;
      // Without room it is left for its frame. What this warming or the last frame found stays.
      if (!d.cache.keep(p.key, entry, displaces)) {
        if (displaces) mayDisplace = false;
      } else if (!packPainted()) {
        return true;
      }
    }
  }
  // What may show next is made the most recently found, the first views most of all: a frame
  // that needs room takes it from other looks first.
  for (size_t i = views.size(); i-- > 0;)
    for (const Placement& at : placementsAt(i)) d.cache.find(at.key, true);
  d.finishWarming(views);
#ifdef __GLIBC__
  // Evicted rasters from the allocator's heap stay with the process until it is trimmed; the
  // idle time after warming is when that costs no frame anything.
  constexpr size_t kTrimAfterBytes = 32u << 20;
  if (d.cache.bytesDropped() - d.trimmedAt >= kTrimAfterBytes) {
    malloc_trim(0);
    d.trimmedAt = d.cache.bytesDropped();
  }
#endif
  return false;
}

bool Renderer::warmingHolds(display::Stage& stage) {
  Impl& d = *impl_;
  Impl::Warmed& w = d.warmed;
  if (!w.finished || w.stageSerial != stage.serial() || w.bytesDropped != d.cache.bytesDropped())
    return false;
  d.warmChanges.clear();
  if (!stage.changesSince(w.revision, d.warmChanges)) return w.finished = false;
  for (const display::ViewChangeRecord& c : d.warmChanges) {
    if (c.change == display::ViewChange::Tree || Impl::holds(w.related, c.view))
      return w.finished = false;
    // Inside a warmed view, it changes that view's looks.
    for (display::ViewRef v = display::ViewRef(&stage, c.view).parent(); v; v = v.parent())
      if (Impl::holds(w.views, v.id())) return w.finished = false;
  }
  w.revision = stage.revision();
  return true;
}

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
  std::vector<DrawnLook> looks = impl_->placeAll(collectDrawItems(view, false));
  cairo_surface_t* surface = surfaceOf(image);
  ContextPtr cr(cairo_create(surface));
  impl_->compose(cr.get(), looks, {{0, 0, image.width(), image.height()}}, background);
  cairo_surface_flush(surface);
  return image;
}

}  // namespace dressup::render

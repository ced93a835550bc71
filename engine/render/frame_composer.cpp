#include "engine/render/frame_composer.h"

#include <algorithm>
#include <atomic>

#include "engine/render/cairo_handles.h"
#include "engine/render/look_painter.h"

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

long long area(const IntRect& r) {
  return static_cast<long long>(r.width) * r.height;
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

// A step of runs, written straight into the pixels of `target`, an image surface.
template <typename Step>
void fillRuns(cairo_surface_t* target, const Step& step, const IntRect& within) {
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

template <typename Step>
void setSource(cairo_t* cr, const Step& step, display::Rgba background) {
  if (step.source) {
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, step.source, step.x, step.y);
  } else {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, background);
  }
}

void fillPieces(cairo_t* cr, const std::vector<IntRect>& pieces) {
  for (const IntRect& p : pieces) cairo_rectangle(cr, p.x, p.y, p.width, p.height);
  if (!pieces.empty()) cairo_fill(cr);
}

// Rows where `writers` bands of about equal work begin, and the end: cut where the pieces'
// pixels above reach each share.
template <typename Step>
std::vector<int> bandCuts(std::span<const Step> steps, const IntRect& all, size_t writers) {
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
  return cuts;
}

}  // namespace

size_t FrameComposer::compose(cairo_t* cr, const std::vector<DrawnLook>& looks,
                              const std::vector<IntRect>& region, display::Rgba background) {
  return composeLooks(cr, looks, region, background, true);
}

size_t FrameComposer::composeHeld(cairo_t* cr, const std::vector<DrawnLook>& looks,
                                  const std::vector<IntRect>& region, display::Rgba background) {
  return composeLooks(cr, looks, region, background, false);
}

size_t FrameComposer::composeLooks(cairo_t* cr, const std::vector<DrawnLook>& looks,
                                   const std::vector<IntRect>& region, display::Rgba background,
                                   bool fromCache) {
  cairo_save(cr);
  clipTo(cr, region);
  // Whatever lies behind the front-most look whose opaque part covers the whole region never
  // shows: start there, without clearing.
  bool covered = false;
  const size_t first = firstShown(looks, region, covered);
  if (fromCache) missing_.paint(looks, first, region);
  IntRect all;
  for (const IntRect& r : region) all = unite(all, r);
  findOccluders(looks, first, all);

  // What to write, in order: each step fills its pieces from one source.
  stepCount_ = 0;
  if (!covered) {
    // Behind every look: the background, where no opaque middle will be copied.
    over_ = occluders_;
    if (!looks.empty()) {
      // The back look's opaque middle too, even when it is not among the largest.
      const CachedLook& entry = *looks.front().entry;
      if (entry.kept()) over_.push_back({0, intersect(coreOf(looks.front(), entry), all)});
    }
    shown({&all, 1}, region, over_, 0, addStep(nullptr, nullptr, 0, 0).pieces);
  }
  bool tiled = false;
  for (size_t i = first; i < looks.size(); ++i) {
    bool meets = false;
    for (const IntRect& r : region) meets = meets || overlaps(r, looks[i].box);
    if (meets && !addSteps(looks[i], i, region, fromCache)) tiled = true;
  }
  const std::span<const Step> steps(stepPool_.data(), stepCount_);
  size_t pixels = 0;
  for (const Step& step : steps)
    for (const IntRect& p : step.pieces)
      pixels += static_cast<size_t>(p.width) * static_cast<size_t>(p.height);

  // A large region is written in bands of rows at once: each pixel still takes the same steps
  // in the same order, so the picture does not depend on how it was cut. Uncached looks are
  // painted as they are drawn, which stays on this thread.
  constexpr size_t kPixelsPerWriter = 128 * 1024;
  const size_t writers = tiled ? 1 : std::min(painters_, pixels / kPixelsPerWriter);
  if (writers < 2 || !writeInBands(cairo_get_target(cr), steps, all, writers, background))
    write(cr, steps, all, background);
  cairo_restore(cr);
  return pixels;
}

size_t FrameComposer::firstShown(const std::vector<DrawnLook>& looks,
                                 const std::vector<IntRect>& region, bool& covered) {
  covered = false;
  for (size_t i = looks.size(); i-- > 0;) {
    if (!contains(looks[i].box, region)) continue;
    const CachedLook& entry = *looks[i].entry;
    if (entry.kept() && contains(coreOf(looks[i], entry), region)) {
      covered = true;
      return i;
    }
  }
  return 0;
}

void FrameComposer::findOccluders(const std::vector<DrawnLook>& looks, size_t first,
                                  const IntRect& all) {
  // Nor does what lies behind the opaque middles of the largest looks in front, which are
  // copied whole over it.
  constexpr size_t kOccluders = 4;
  occluders_.clear();
  for (size_t i = first; i < looks.size(); ++i) {
    const CachedLook& entry = *looks[i].entry;
    if (!entry.kept()) continue;
    const IntRect core = intersect(coreOf(looks[i], entry), all);
    if (!isEmpty(core)) occluders_.push_back({i, core});
  }
  std::sort(occluders_.begin(), occluders_.end(),
            [&](const Occluder& a, const Occluder& b) { return area(a.core) > area(b.core); });
  if (occluders_.size() > kOccluders) occluders_.resize(kOccluders);
}

bool FrameComposer::addSteps(const DrawnLook& look, size_t index,
                             const std::vector<IntRect>& region, bool fromCache) {
  CachedLook& entry = *look.entry;
  if (fromCache ? !cache_.keep(look.placement.key, entry) : !entry.kept()) {
    // Too large to keep, or no room beside this frame's other looks: only the tiles that show
    // are drawn.
    shown({&look.box, 1}, region, occluders_, index + 1, addStep(nullptr, &look, 0, 0).pieces);
    return false;
  }
  const IntRect core = coreOf(look, entry);
  if (entry.coreRuns)
    shown({&core, 1}, region, occluders_, index + 1,
          addStep(nullptr, nullptr, core.x, core.y, &*entry.coreRuns).pieces);
  // The opaque part is copied, the rest blended; nothing outside the pieces shows.
  for (const RasterPiece& piece : entry.pieces) {
    const IntRect at{look.box.x + piece.rect.x, look.box.y + piece.rect.y, piece.rect.width,
                     piece.rect.height};
    const IntRect opaque = piece.opaque ? intersect(at, core) : IntRect{};
    if (!isEmpty(opaque))
      shown({&opaque, 1}, region, occluders_, index + 1,
            addStep(piece.opaque.get(), nullptr, at.x, at.y).pieces);
    IntRect rim[4];
    const size_t n = around(at, opaque, rim);
    shown({rim, n}, region, occluders_, index + 1,
          addStep(piece.pixels.get(), nullptr, at.x, at.y).pieces);
  }
  return true;
}

void FrameComposer::shown(std::span<const IntRect> parts, const std::vector<IntRect>& region,
                          const std::vector<Occluder>& occluders, size_t from,
                          std::vector<IntRect>& out) {
  out.clear();
  for (const IntRect& part : parts)
    for (const IntRect& r : region) {
      const IntRect piece = intersect(part, r);
      if (!isEmpty(piece)) out.push_back(piece);
    }
  for (const Occluder& o : occluders) {
    if (o.index < from) continue;
    left_.clear();
    for (const IntRect& piece : out) {
      IntRect cut[4];
      const size_t n = around(piece, intersect(piece, o.core), cut);
      left_.insert(left_.end(), cut, cut + n);
    }
    out.assign(left_.begin(), left_.end());
  }
}

FrameComposer::Step& FrameComposer::addStep(cairo_surface_t* source, const DrawnLook* tiled, int x,
                                            int y, const PixelRuns* runs) {
  // Room for what a step usually holds, so that steps that take turns holding more do not
  // each grow in its turn.
  constexpr size_t kPiecesAtFirst = 16;
  if (stepCount_ == stepPool_.size()) stepPool_.emplace_back().pieces.reserve(kPiecesAtFirst);
  Step& step = stepPool_[stepCount_++];
  step.source = source;
  step.tiled = tiled;
  step.x = x;
  step.y = y;
  step.runs = runs;
  return step;
}

void FrameComposer::write(cairo_t* cr, std::span<const Step> steps, const IntRect& all,
                          display::Rgba background) {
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
}

bool FrameComposer::writeInBands(cairo_surface_t* target, std::span<const Step> steps,
                                 const IntRect& all, size_t writers, display::Rgba background) {
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_surface_flush(target);
  uint8_t* data = cairo_image_surface_get_data(target);
  if (!data) return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  const int stride = cairo_image_surface_get_stride(target);
  const std::vector<int> cuts = bandCuts(steps, all, writers);
  std::atomic<size_t> next{0};
  pool_.run(std::min(painters_, cuts.size() - 1), [&] {
    for (size_t b; (b = next.fetch_add(1)) + 1 < cuts.size();) {
      const IntRect band{all.x, cuts[b], all.width, cuts[b + 1] - cuts[b]};
      if (isEmpty(band)) continue;
      SurfacePtr surface(cairo_image_surface_create_for_data(data, format, width, height, stride));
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

}  // namespace dressup::render

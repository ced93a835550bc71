/*
 * Measures looks, paints them into cairo rasters and keeps both by key, the rasters within a byte
 * budget. find() gives an entry with its box; keep(), or admit() followed by painting and store(),
 * gives it pixels, whole or in bands of rows. Once all bands are painted the key is queued, and
 * packNext() may swap the raster for runs of its opaque core and copies of the pixels around it.
 * lru_ orders all entries and rasterLru_ those with pixels; eviction starts from the back of each
 * and spares what the current use found. bytes_ counts pixels held or reserved, and the pool may
 * hold what the budget has left.
 */
#include "engine/render/look_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/render/damage.h"
#include "engine/render/look_painter.h"
#include "engine/render/raster_memory.h"

namespace dressup::render {
namespace {

// Boxes kept at most (a few hundred bytes each), besides the budget for rasters.
constexpr size_t kMaxEntries = 1 << 15;
// A look with a longer side still gets its box but is refused a raster.
constexpr int kMaxSurfaceSide = 16384;

}  // namespace

LookCache::LookCache(size_t budgetBytes) : budget_(budgetBytes) {
  fitPool();
}

// An error in a cairo context is permanent, so a failed one is replaced. One pixel is enough,
// since find() only measures outlines with it. The context holds its own reference to the surface,
// so either may be reset first.
cairo_t* LookCache::scratch() {
  if (!scratch_ || cairo_status(scratch_.get()) != CAIRO_STATUS_SUCCESS) {
    scratchSurface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    scratch_.reset(cairo_create(scratchSurface_.get()));
  }
  return scratch_.get();
}

void LookCache::setBudget(size_t budgetBytes) {
  if (budgetBytes == budget_) return;
  budget_ = budgetBytes;
  if (bytes_ > budget_) {
    // Entries stamped with the current use cannot be evicted, so without a new use makeRoom()
    // might free nothing. A FrameList compares use numbers and so rebuilds at its next update.
    beginUse();  // nothing is in use while the budget shrinks
    makeRoom(0);
  }
  fitPool();
}

// Marks an entry as found without a lookup. Splicing moves the list nodes themselves, so the
// iterators stored in the entry stay valid. The entry must still be in the cache.
void LookCache::refind(CachedLook& entry) {
  lru_.splice(lru_.begin(), lru_, entry.lru);
  if (entry.kept()) rasterLru_.splice(rasterLru_.begin(), rasterLru_, entry.rasterLru);
  entry.lastUse = use_;
  entry.shown = true;
}

// With `ahead` the look is only expected: it is stamped as wanted by this warming and protected
// for this use, but not marked shown. Such a raster is the first to go once a later warming no
// longer asks for it.
CachedLook& LookCache::find(const LookKey& key, bool ahead) {
  if (auto it = entries_.find(key); it != entries_.end()) {
    CachedLook& entry = it->second;
    if (!ahead) {
      refind(entry);
      return entry;
    }
    lru_.splice(lru_.begin(), lru_, entry.lru);
    if (entry.kept()) rasterLru_.splice(rasterLru_.begin(), rasterLru_, entry.rasterLru);
    entry.lastUse = use_;
    entry.aheadUse = aheadUse_ = use_;
    return entry;
  }
  trimEntries();
  CachedLook entry;
  Placement at{key, 0, 0};
  // Measured as if placed at 0, 0, so the box is relative to the placement; FrameList::patch adds
  // the placement's x and y to it.
  auto extents = outlineBox(scratch(), *key.look, drawingMatrix(at));
  // The limit keeps the conversions to int in range. A NaN fails the comparisons too, and the
  // entry then keeps its default box.
  if (extents && std::abs(extents->x0) < kFarAwayPx && std::abs(extents->x1) < kFarAwayPx &&
      std::abs(extents->y0) < kFarAwayPx && std::abs(extents->y1) < kFarAwayPx) {
    // Rounded outwards so that partly covered pixels are inside: extents from 1.3 to 4.2 become 1
    // to 5, a width of 4.
    int x0 = static_cast<int>(std::floor(extents->x0));
    int y0 = static_cast<int>(std::floor(extents->y0));
    int x1 = static_cast<int>(std::ceil(extents->x1));
    int y1 = static_cast<int>(std::ceil(extents->y1));
    entry.box = {x0, y0, x1 - x0, y1 - y0};
  }
  entry.lastUse = use_;
  entry.shown = !ahead;
  if (ahead) entry.aheadUse = aheadUse_ = use_;
  // The key goes into the list first because the entry stores its position there, which dropping
  // and refinding rely on.
  lru_.push_front(key);
  entry.lru = lru_.begin();
  return entries_.emplace(key, std::move(entry)).first->second;
}

namespace {

// Each row's opaque run through the centre column, [left, right) (empty where the centre pixel
// is see-through), every pixel of it read once.
void opaqueRuns(const uint8_t* data, int stride, int w, int rows, int* left, int* right) {
  const int cx = w / 2;
  for (int y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    // In this format alpha is the top byte of the native 32-bit word, whatever the byte order.
    auto opaque = [&](int x) { return (row[x] >> 24) == 0xff; };
    // Eight pixels at a time while all are opaque: a flat backdrop is one long run per row.
    constexpr int kBlock = 8;
    // ANDing the pixels leaves the top byte at ff only when all eight have full alpha; a single
    // lower alpha clears a bit.
    auto allOpaque = [&](int x) {
      uint32_t all = ~0u;
      for (int i = 0; i < kBlock; ++i) all &= row[x + i];
      return (all >> 24) == 0xff;
    };
    // Equal ends mean an empty run, which is what stays when the centre pixel is not opaque.
    int l = cx, r = cx;
    if (opaque(cx)) {
      while (l >= kBlock && allOpaque(l - kBlock)) l -= kBlock;
      while (l > 0 && opaque(l - 1)) --l;
      r = cx + 1;
      while (r + kBlock <= w && allOpaque(r)) r += kBlock;
      while (r < w && opaque(r)) ++r;
    }
    left[y] = l;
    right[y] = r;
  }
}

// From the rows' runs, rows are added above and below the centre row, the wider neighbour first,
// keeping the largest rectangle that every row's run spans. Empty when the centre is see-through
// or the rectangle is too small to help.
IntRect coreFromRuns(const int* left, const int* right, int w, int h) {
  if (w < 32 || h < 32) return {};
  const int cy = h / 2;
  if (right[cy] == left[cy]) return {};
  int top = cy, bottom = cy + 1;  // rows [top, bottom)
  int x0 = left[cy], x1 = right[cy];
  IntRect best{x0, top, x1 - x0, 1};
  // The width left if row y joined: the overlap of its run with the columns kept so far. Zero or
  // less means the row cannot join.
  auto widthWith = [&](int y) { return std::min(x1, right[y]) - std::max(x0, left[y]); };
  while (true) {
    const int up = top > 0 ? widthWith(top - 1) : 0;
    const int down = bottom < h ? widthWith(bottom) : 0;
    if (up <= 0 && down <= 0) break;
    // A tie goes upwards. Both forms yield the row just taken in, so each pass uses up one row and
    // the loop ends at the edges at the latest.
    const int y = up >= down ? --top : bottom++;
    x0 = std::max(x0, left[y]);
    x1 = std::min(x1, right[y]);
    const long long area = static_cast<long long>(x1 - x0) * (bottom - top);
    // Growing can shrink the area, so the best is remembered apart. From a centre row of 100
    // columns, adding a row that leaves 60 gives 120 pixels and wins; a third row that leaves 30
    // gives 90 and does not.
    if (area > static_cast<long long>(best.width) * best.height)
      best = {x0, top, x1 - x0, bottom - top};
  }
  // The core must cover at least a quarter of the raster: in 100 by 40, 1000 pixels pass and 999
  // do not.
  if (static_cast<long long>(best.width) * best.height * 4 < static_cast<long long>(w) * h)
    return {};
  return best;
}

// An opaque rectangle inside the raster around its centre, in one pass over its pixels.
IntRect opaqueCore(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (w < 32 || h < 32) return {};
  std::vector<int> left(h), right(h);
  opaqueRuns(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), w, h, left.data(),
             right.data());
  return coreFromRuns(left.data(), right.data(), w, h);
}

}  // namespace

namespace {

size_t rasterBytes(const IntRect& box) {
  return static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, box.width)) *
         box.height;
}

}  // namespace

// Zero means the look may not be kept. With a budget of 64 MiB, a 3000 by 3000 box needs
// 36,000,000 bytes, more than the half of 33,554,432, and is refused.
size_t LookCache::keepableBytes(const IntRect& box, size_t budget) {
  if (box.width <= 0 || box.height <= 0) return 0;
  if (box.width > kMaxSurfaceSide || box.height > kMaxSurfaceSide) return 0;
  const size_t pixelBytes = rasterBytes(box);
  // One look may take half the budget at most, so that it always leaves room for others.
  return pixelBytes > budget / 2 ? 0 : pixelBytes;
}

// Reserves the bytes before any painting, so that looks painted at the same time cannot together
// overrun the budget. Each success must be followed by store(), which also gives the bytes back
// when painting failed. Without `evict` only free budget is used and nothing is dropped.
bool LookCache::admit(CachedLook& entry, bool evict) {
  if (entry.kept() || entry.pixelBytes) return false;  // kept, or being painted
  const size_t pixelBytes = keepableBytes(entry.box, budget_);
  if (!pixelBytes) return false;
  if (evict ? !makeRoom(pixelBytes) : bytes_ + pixelBytes > budget_) return false;
  entry.pixelBytes = pixelBytes;  // held for it until store()
  bytes_ += pixelBytes;
  return true;
}

LookCache::Raster LookCache::paint(const LookKey& key, const IntRect& box) const {
  Raster out;
  SurfacePtr s = pool_->raster(box.width, box.height, true);
  // A result without a surface is how store() learns of the failure.
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return out;
  paintOnClear(s.get(), key, box);
  out.core = opaqueCore(s.get());
  out.surface = std::move(s);
  return out;
}

void LookCache::paintOnClear(cairo_surface_t* cleared, const LookKey& key, const IntRect& box) {
  {
    ContextPtr cr(cairo_create(cleared));
    // Shifts the look so that the box's corner lands on pixel 0, 0: a box at x -3 is drawn with an
    // offset of 3.
    Placement at{key, -box.x, -box.y};
    cairo_matrix_t m = toCairo(drawingMatrix(at));
    cairo_set_matrix(cr.get(), &m);
    paintLook(cr.get(), *key.look, key.color);
  }
  cairo_surface_flush(cleared);
}

// Painting, measuring and the band masks all derive their rows from here, so they must keep
// agreeing. A 1000 by 1000 box holds three whole units of area, so it gets bands of 334, 334 and
// 332 rows. The result is at least 1, which keeps the divisions by it valid for an empty box.
int LookCache::bandRows(const IntRect& box) {
  // Few and tall bands: each repeats the look's path work.
  constexpr long long kBandedArea = 512 * 512;
  constexpr int kMaxBands = 8;
  const long long area = static_cast<long long>(box.width) * box.height;
  const int bands = static_cast<int>(std::clamp<long long>(area / kBandedArea, 1, kMaxBands));
  return std::max(1, (box.height + bands - 1) / bands);
}

// At most 8, so one bit per band fits the 32-bit masks.
int LookCache::bandCount(const IntRect& box) {
  const int rows = bandRows(box);
  return std::max(1, (box.height + rows - 1) / rows);
}

uint32_t LookCache::bandsOfRows(const IntRect& box, int firstRow, int rows) {
  firstRow = std::max(firstRow, 0);
  const int end = std::min(firstRow + rows, box.height);
  if (end <= firstRow) return 0;
  const int per = bandRows(box);
  uint32_t out = 0;
  // Both ends are inclusive. In a 1000 by 1000 box with 334 rows a band, rows 300 to 399 touch
  // bands 0 and 1, giving mask 3.
  for (int b = firstRow / per; b <= (end - 1) / per; ++b) out |= 1u << b;
  return out;
}

// The raster is not asked for cleared, unlike in paint(): paintBandRows() clears each band's rows
// itself. Null on failure.
SurfacePtr LookCache::blankRaster(const IntRect& box) const {
  SurfacePtr s = pool_->raster(box.width, box.height, false);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return s;
}

// Writes only its own band's rows. The raster's surface does not learn of the writes, so the
// caller marks it dirty once the bands are done, as keep() does.
void LookCache::paintBand(cairo_surface_t* raster, const LookKey& key, const IntRect& box,
                          int bandIndex) {
  const int firstRow = bandIndex * bandRows(box);
  if (firstRow >= box.height) return;
  // A surface of its own over the band's rows: painters of other bands share no cairo object.
  const int stride = cairo_image_surface_get_stride(raster);
  paintBandRows(cairo_image_surface_get_data(raster) + static_cast<size_t>(firstRow) * stride,
                stride, key, box, bandIndex);
}

// `first` points at the band's own first row, not the raster's, and the full stride of each of its
// rows must be writable.
void LookCache::paintBandRows(unsigned char* first, int stride, const LookKey& key,
                              const IntRect& box, int bandIndex) {
  const int firstRow = bandIndex * bandRows(box);
  const int rows = std::min(bandRows(box), box.height - firstRow);
  if (rows <= 0) return;
  std::memset(first, 0, static_cast<size_t>(rows) * stride);
  SurfacePtr band(
      cairo_image_surface_create_for_data(first, CAIRO_FORMAT_ARGB32, box.width, rows, stride));
  if (cairo_surface_status(band.get()) != CAIRO_STATUS_SUCCESS) return;
  {
    ContextPtr cr(cairo_create(band.get()));
    // Moved up by the rows above as well: with box.y -5 and firstRow 334 the offset is 5 - 334 =
    // -329.
    Placement at{key, -box.x, -box.y - firstRow};
    cairo_matrix_t m = toCairo(drawingMatrix(at));
    cairo_set_matrix(cr.get(), &m);
    paintLook(cr.get(), *key.look, key.color);
  }
  cairo_surface_flush(band.get());
}

namespace {

// The rows of the longest run of painted bands, [first, first + rows); rows 0 when none is.
struct RowSpan {
  int first = 0, rows = 0;
};

// With four bands of 256 rows and mask 1011 in binary, bands 0 and 1 form the longest run, giving
// rows 0 to 511. The first of equal runs wins.
RowSpan longestPaintedRun(const IntRect& box, uint32_t bandsPainted) {
  const int bands = LookCache::bandCount(box), per = LookCache::bandRows(box);
  int bestFirst = 0, bestCount = 0;
  for (int b = 0; b < bands;) {
    if (!(bandsPainted & (1u << b))) {
      ++b;
      continue;
    }
    int e = b;
    while (e < bands && (bandsPainted & (1u << e))) ++e;
    if (e - b > bestCount) bestFirst = b, bestCount = e - b;
    b = e;
  }
  if (bestCount == 0) return {};
  const int first = bestFirst * per;
  // The last band may be shorter than the others, so the span is cut at the box's end.
  return {first, std::min(bestCount * per, box.height - first)};
}

}  // namespace

// Fills only this band's rows of `runs`, so the bands can be measured separately into one set.
// `runs` must already be sized for the box's full height; otherwise nothing is recorded.
void LookCache::measureBand(cairo_surface_t* raster, const IntRect& box, int band, RowRuns& runs) {
  const int firstRow = band * bandRows(box);
  const int rows = std::min(bandRows(box), box.height - firstRow);
  if (rows <= 0 || runs.left.size() < static_cast<size_t>(box.height) ||
      runs.right.size() < static_cast<size_t>(box.height))
    return;
  const int stride = cairo_image_surface_get_stride(raster);
  opaqueRuns(cairo_image_surface_get_data(raster) + static_cast<size_t>(firstRow) * stride, stride,
             box.width, rows, runs.left.data() + firstRow, runs.right.data() + firstRow);
}

// Looks only at the longest stretch of painted rows, since unpainted ones hold no valid runs. The
// core is grown from the middle of that stretch, not of the box.
IntRect LookCache::coreOf(const RowRuns& runs, const IntRect& box, uint32_t bandsPainted) {
  const RowSpan span = longestPaintedRun(box, bandsPainted);
  if (span.rows == 0 || runs.left.size() < static_cast<size_t>(box.height)) return {};
  IntRect core = coreFromRuns(runs.left.data() + span.first, runs.right.data() + span.first,
                              box.width, span.rows);
  // coreFromRuns() counted rows from the start of the span; this turns them back into raster rows.
  if (core.width > 0) core.y += span.first;
  return core;
}

IntRect LookCache::coreOf(cairo_surface_t* raster, const IntRect& box, uint32_t bandsPainted) {
  const RowSpan span = longestPaintedRun(box, bandsPainted);
  if (span.rows < 32 || box.width < 32) return {};  // too small to help, as coreFromRuns says
  RowRuns runs(box.height);
  const int stride = cairo_image_surface_get_stride(raster);
  opaqueRuns(cairo_image_surface_get_data(raster) + static_cast<size_t>(span.first) * stride,
             stride, box.width, span.rows, runs.left.data() + span.first,
             runs.right.data() + span.first);
  return coreOf(runs, box, bandsPainted);
}

// Copies, so a refusal at any step leaves the raster usable as it was. Nothing is returned when
// the core is too small, its runs are too large, or memory or a surface fails.
std::optional<PackedRaster> LookCache::pack(cairo_surface_t* raster, const IntRect& core) const {
  // Cores smaller than this stay in the raster, and runs must take at most a quarter of the
  // memory of the pixels they stand for.
  constexpr size_t kRunsFrom = 64u << 10;
  constexpr size_t kRunsShare = 4;
  const size_t coreBytes = static_cast<size_t>(core.width) * core.height * 4;
  if (isEmpty(core) || coreBytes < kRunsFrom) return std::nullopt;
  const int w = cairo_image_surface_get_width(raster), h = cairo_image_surface_get_height(raster);
  const int stride = cairo_image_surface_get_stride(raster);
  const unsigned char* data = cairo_image_surface_get_data(raster);
  PackedRaster out;
  // A core of 128 by 128 is 65536 bytes, just enough to be tried, and its runs may then take
  // 16384.
  std::optional<PixelRuns> runs = PixelRuns::encode(data, stride, core, coreBytes / kRunsShare);
  if (!runs) return std::nullopt;
  out.core = std::move(*runs);
  const std::vector<IntRect> ring = around({0, 0, w, h}, core);
  constexpr size_t kAlign = 64;
  // Rounded up so each piece starts at a multiple of 64 bytes within the block: a 10 by 3 piece
  // needs 120 bytes and takes 128.
  auto alignedBytes = [&](const IntRect& r) {
    const size_t bytes =
        static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, r.width)) * r.height;
    return (bytes + kAlign - 1) / kAlign * kAlign;
  };
  size_t ringBytes = 0;
  for (const IntRect& r : ring) ringBytes += alignedBytes(r);
  // A core that fills the raster leaves no ring, and then no block is needed.
  if (ringBytes) {
    out.memory = pool_->take(ringBytes);
    if (!out.memory.data()) return std::nullopt;
  }
  size_t offset = 0;
  for (const IntRect& r : ring) {
    const int pieceStride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, r.width);
    unsigned char* at = out.memory.data() + offset;
    for (int y = 0; y < r.height; ++y)
      std::memcpy(at + static_cast<size_t>(y) * pieceStride,
                  data + static_cast<size_t>(r.y + y) * stride + static_cast<size_t>(r.x) * 4,
                  static_cast<size_t>(r.width) * 4);
    // The surface borrows its part of out.memory, so the pieces must be released before the block.
    SurfacePtr pixels(cairo_image_surface_create_for_data(at, CAIRO_FORMAT_ARGB32, r.width,
                                                          r.height, pieceStride));
    if (cairo_surface_status(pixels.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    out.pieces.push_back({r, std::move(pixels), nullptr});
    offset += alignedBytes(r);
  }
  out.bytes = ringBytes + out.core.bytes();
  return out;
}

// Finishes what admit() began. A raster without a surface returns the reserved bytes, after which
// the entry can be admitted again.
bool LookCache::store(const LookKey& key, CachedLook& entry, Raster raster) {
  if (!raster.surface) {
    bytes_ -= entry.pixelBytes;
    entry.pixelBytes = 0;
    return false;
  }
  entry.bandsPainted = raster.bands & allBands(entry.box);
  pixelsPainted_ += pixelsIn(entry.box, entry.bandsPainted);
  entry.core = raster.core;
  entry.surface = std::move(raster.surface);
  fitPool();
  // The piece takes a reference of its own, because it and entry.surface each release one.
  entry.pieces.push_back({{0, 0, entry.box.width, entry.box.height},
                          SurfacePtr(cairo_surface_reference(entry.surface.get())),
                          nullptr});
  // Needs the piece just added, as it works on the front one.
  showCore(entry);
  rasterLru_.push_front(key);
  entry.rasterLru = rasterLru_.begin();
  ++rasterised_;
  // With bands still to come, addBands() queues the key when the last one arrives.
  if (entry.bandsPainted == allBands(entry.box)) toPack(key);
  return true;
}

// Returns whether the entry holds pixels afterwards. An entry that has them only moves to the
// front; otherwise it paints at once, on this call.
bool LookCache::keep(const LookKey& key, CachedLook& entry, bool evict) {
  if (entry.kept()) {
    rasterLru_.splice(rasterLru_.begin(), rasterLru_, entry.rasterLru);
    return true;
  }
  if (!admit(entry, evict)) return false;
  if (bandCount(entry.box) == 1) return store(key, entry, paint(key, entry.box));
  // A large look in the bands a frame paints it in: its pixels never depend on which painted it.
  Raster raster;
  raster.surface = blankRaster(entry.box);
  if (!raster.surface) return store(key, entry, std::move(raster));
  for (int b = 0; b < bandCount(entry.box); ++b) paintBand(raster.surface.get(), key, entry.box, b);
  cairo_surface_mark_dirty(raster.surface.get());
  raster.bands = allBands(entry.box);
  raster.core = coreOf(raster.surface.get(), entry.box, raster.bands);
  return store(key, entry, std::move(raster));
}

// Records bands painted into a raster already stored, with the core the caller measured over them.
// Does nothing once the whole raster is gone, whether dropped or packed.
void LookCache::addBands(const LookKey& key, CachedLook& entry, uint32_t bands,
                         const IntRect& core) {
  if (!entry.surface) return;
  // Only bands new to the entry count, so a repeated band neither raises the painted total nor
  // queues the key twice.
  const uint32_t added = bands & allBands(entry.box) & ~entry.bandsPainted;
  pixelsPainted_ += pixelsIn(entry.box, added);
  entry.bandsPainted |= added;
  entry.core = core;
  showCore(entry);
  if (added && entry.bandsPainted == allBands(entry.box)) toPack(key);
}

void LookCache::showCore(CachedLook& entry) {
  RasterPiece& whole = entry.pieces.front();
  if (whole.opaque) {
    cairo_surface_mark_dirty(whole.opaque.get());  // painted into since it was made
  } else if (!isEmpty(entry.core)) {
    // A second view of the same bytes in a format that ignores alpha, so cairo can copy instead of
    // blend. It is valid only inside the core, and it holds no reference to the raster, whose
    // memory must outlive it.
    whole.opaque.reset(cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(entry.surface.get()), CAIRO_FORMAT_RGB24, entry.box.width,
        entry.box.height, cairo_image_surface_get_stride(entry.surface.get())));
  }
}

void LookCache::toPack(const LookKey& key) {
  // Without idle time nothing is packed: the list stays bounded all the same.
  if (unpacked_.size() < kMaxEntries) unpacked_.push_back(key);
}

// Tries at most one raster a call, the latest queued first, and returns whether keys remain, so
// the work can be spread over idle moments.
bool LookCache::packNext() {
  while (!unpacked_.empty()) {
    // A copy, since pop_back() destroys the element.
    const LookKey key = unpacked_.back();
    unpacked_.pop_back();
    auto it = entries_.find(key);
    if (it == entries_.end()) continue;
    CachedLook& entry = it->second;
    // The key may have gone stale since it was queued: the raster dropped, already packed, or
    // stored again with bands missing.
    if (!entry.surface || entry.bandsPainted != allBands(entry.box)) continue;
    std::optional<PackedRaster> packed = pack(entry.surface.get(), entry.core);
    // The raster stays whole, and its key is off the list.
    if (!packed) return !unpacked_.empty();
    // Swaps one charge for the other: a raster of 4,000,000 bytes packed into 600,000 lowers the
    // total by 3,400,000.
    bytes_ = bytes_ - entry.pixelBytes + packed->bytes;
    entry.pixelBytes = packed->bytes;
    fitPool();  // the whole raster's memory is kept for the next look
    // Replacing the pieces releases the views into the old raster before entry.surface lets its
    // memory go.
    entry.pieces = std::move(packed->pieces);
    entry.coreRuns = std::move(packed->core);
    entry.packedMemory = std::move(packed->memory);
    entry.surface.reset();
    return !unpacked_.empty();
  }
  return false;
}

// In a 1000 by 1000 box, mask 101 in binary covers 334 + 332 rows, so 666,000 pixels.
size_t LookCache::pixelsIn(const IntRect& box, uint32_t bands) {
  const int per = bandRows(box);
  size_t rows = 0;
  for (int b = 0; b < bandCount(box); ++b)
    if (bands & (1u << b)) rows += static_cast<size_t>(std::min(per, box.height - b * per));
  return rows * static_cast<size_t>(box.width);
}

// Only the pixels go; the entry keeps its box and its place in lru_ and can be painted again. An
// entry still being painted is left alone, with its reservation.
void LookCache::dropRaster(CachedLook& entry) {
  if (!entry.kept()) return;
  bytes_ -= entry.pixelBytes;
  bytesDropped_ += entry.pixelBytes;
  entry.pixelBytes = 0;
  fitPool();             // before the memory goes back: the room it leaves takes it
  entry.pieces.clear();  // they share the raster's memory: they go first
  entry.coreRuns.reset();
  entry.packedMemory = PixelBlock();
  entry.surface.reset();
  entry.core = {};
  entry.bandsPainted = 0;
  rasterLru_.erase(entry.rasterLru);
}

// Spare memory in the pool and the bytes held share one budget. The test stops the unsigned
// difference from wrapping when more is held than a lowered budget allows.
void LookCache::fitPool() {
  pool_->setRoom(budget_ > bytes_ ? budget_ - bytes_ : 0);
}

// Returns whether `incoming` more bytes fit. Rasters dropped on the way stay dropped even when the
// answer is false.
bool LookCache::makeRoom(size_t incoming) {
  // Rasters made ahead for looks that never showed and that the latest warming no longer expects
  // go first: a stale guess must not push out what did show. Then the least recently found;
  // what the current use found stays.
  for (auto it = rasterLru_.end(); bytes_ + incoming > budget_ && it != rasterLru_.begin();) {
    const auto at = std::prev(it);
    CachedLook& entry = entries_.find(*at)->second;
    if (entry.shown || entry.aheadUse == aheadUse_ || entry.lastUse == use_) {
      // Steps past a raster that stays. After a drop `it` is left where it is, since erasing a
      // list node does not disturb its neighbours, and the next pass looks at the new one before
      // it.
      it = at;
    } else {
      dropRaster(entry);  // erases `at` only
    }
  }
  while (bytes_ + incoming > budget_ && !rasterLru_.empty()) {
    CachedLook& oldest = entries_.find(rasterLru_.back())->second;
    // What the current use found may be about to be drawn, so the budget gives way and the caller
    // is told there is no room.
    if (oldest.lastUse == use_) break;
    dropRaster(oldest);
  }
  return bytes_ + incoming <= budget_;
}

// Drops whole entries, boxes included, from the least recently found. It stops at one from the
// current use, because a FrameList may hold a pointer to it, so the count can pass the limit
// within a single use.
void LookCache::trimEntries() {
  while (entries_.size() >= kMaxEntries && !lru_.empty()) {
    auto it = entries_.find(lru_.back());
    if (it->second.lastUse == use_) return;
    // Must come before the erase: it returns the bytes and takes the key out of rasterLru_, where
    // makeRoom() would otherwise look up an entry that is gone.
    dropRaster(it->second);
    lru_.pop_back();
    entries_.erase(it);
  }
}

}  // namespace dressup::render

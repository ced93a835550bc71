#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/look.h"
#include "engine/render/cairo_handles.h"
#include "engine/render/pixel_runs.h"
#include "engine/render/raster_memory.h"

namespace dressup::render {

// Translations are kept to an eighth of a pixel: a look dragged by whole pixels keeps its raster,
// and parts of one picture drawn by different views stay within 1/16 px of each other, so no
// seam opens between layers.
inline constexpr int kSubpixelSteps = 8;

// What decides the pixels of a rasterised look: the look, the device matrix without its whole-pixel
// translation and the concatenated colour transform.
struct LookKey {
  // What is painted; any look of the same serial draws the same pixels.
  const display::Look* look = nullptr;
  uint64_t lookSerial = 0;  // a new look at a freed one's address is another look
  double xx = 1, yx = 0, xy = 0, yy = 1;
  int fracX = 0, fracY = 0;  // in 1/kSubpixelSteps px
  display::ColorTransform color;
  friend bool operator==(const LookKey& a, const LookKey& b) {
    return a.lookSerial == b.lookSerial && a.xx == b.xx && a.yx == b.yx && a.xy == b.xy &&
           a.yy == b.yy && a.fracX == b.fracX && a.fracY == b.fracY && a.color == b.color;
  }
};

struct LookKeyHash {
  size_t operator()(const LookKey& k) const;
};

// Device coordinates beyond this would overflow cairo's fixed point and our integer boxes.
inline constexpr double kFarAwayPx = 1 << 22;

// A look placed on the device: its key and the whole-pixel part of its translation.
struct Placement {
  LookKey key;
  int x = 0, y = 0;
};

// Splits a device matrix into the key and the whole-pixel offset; nullopt for a matrix that draws
// nothing (singular, non-finite, or so far off that pixel coordinates would overflow).
std::optional<Placement> place(const display::Look* look, const display::Matrix& device,
                               const display::ColorTransform& color);
// The device matrix a placement is drawn with.
display::Matrix drawingMatrix(const Placement& p);

// A part of a kept raster: its pixels as ARGB32 to blend and, where the part meets the opaque
// core, the same pixels seen as RGB24, which cairo copies there instead of blending.
struct RasterPiece {
  IntRect rect;  // relative to the look's box
  SurfacePtr pixels;
  SurfacePtr opaque;  // null where the piece does not meet the core
};

// A raster whose opaque core is kept as runs of pixels and the rest around it as pieces.
struct PackedRaster {
  PixelBlock memory;  // of every piece; declared first, so that it goes last
  std::vector<RasterPiece> pieces;
  PixelRuns core;
  size_t bytes = 0;  // of the pieces and the runs
};

struct CachedLook {
  IntRect box;              // relative to the placement's whole-pixel offset; empty: draws nothing
  PixelBlock packedMemory;  // the pieces' pixels once packed; goes after them
  SurfacePtr surface;       // the whole raster while it is kept whole; dropped first for room
  // The part of the raster where every pixel came out opaque (relative to the box; empty when too
  // small to matter).
  IntRect core;
  // What is drawn: the whole raster as one piece, or once packed the parts around the core and
  // the core as runs.
  std::vector<RasterPiece> pieces;
  std::optional<PixelRuns> coreRuns;  // set once packed
  size_t pixelBytes = 0;  // of the kept pixels, or held for them while they are painted; else 0
  // The bands of rows of `surface` painted so far (bit i: band i); a large look's other bands
  // are painted into the same raster when a frame first shows them.
  uint32_t bandsPainted = 0;
  uint64_t lastUse = 0;   // the use (frame) that last found it
  bool shown = false;     // found for a frame, not only ahead of one
  uint64_t aheadUse = 0;  // the use during which warming last found it
  std::list<LookKey>::iterator lru;
  std::list<LookKey>::iterator rasterLru;  // valid while kept()
  bool kept() const { return surface || coreRuns; }
};

// Rasterised looks within a byte budget. Boxes outlive their rasters: evicting drops the least
// recently used raster first and keeps its box, so a look that comes back is only re-painted.
// What the current use (frame) has found is never evicted for another look of the same use: a
// look that does not fit beside them is drawn uncached instead, so a steady screen whose looks fit
// keeps them all, and one large newcomer cannot flush them.
class LookCache {
 public:
  explicit LookCache(size_t budgetBytes);

  // Starts a use: entries found from now on belong to it and are kept while it lasts.
  void beginUse() { ++use_; }
  uint64_t use() const { return use_; }
  // A new budget; shrinking it drops what no longer fits.
  void setBudget(size_t budgetBytes);
  size_t budget() const { return budget_; }

  // The entry for the key, made (with its box) when missing. Stays valid until the entry is
  // dropped, which never happens to an entry of the current use. `ahead`: found for warming,
  // not for a frame; rasters of looks never shown that the latest warming no longer expects make
  // room first.
  CachedLook& find(const LookKey& key, bool ahead = false);
  // What find() does to an entry it finds, for a caller that holds the entry already (from a
  // find in an earlier use): no lookup.
  void refind(CachedLook& entry);
  // Rasterises the entry when it holds no raster; false when it is too large to keep or does not
  // fit beside the current use's looks (the caller draws it uncached).
  // With `evict` false it only fills free room (warming ahead must not push out what may be
  // needed sooner).
  bool keep(const LookKey& key, CachedLook& entry, bool evict = true);

  // The same in three steps, so that the painting can run on other threads: admit() makes room
  // (false: draw it uncached), paint() is safe for different looks at once, store() keeps the
  // result (or, with a null raster, gives the room back).
  struct Raster {
    SurfacePtr surface;
    IntRect core;
    uint32_t bands = ~0u;  // those painted
  };
  bool admit(CachedLook& entry, bool evict);
  Raster paint(const LookKey& key, const IntRect& box) const;
  // What paint() draws, onto `cleared`, a surface of the box's size that cairo knows to be clear
  // (one it made, or cleared through it): cairo draws the first shapes on such a surface its own
  // way, and only then are the pixels paint()'s.
  static void paintOnClear(cairo_surface_t* cleared, const LookKey& key, const IntRect& box);
  // paint() in parts, for large looks: a cleared raster, then bands of its rows painted each on
  // its own (at once on several threads, or in later frames), then its opaque core. The bands
  // depend on the look's size alone, and a band comes out the same whenever it is painted.
  static int bandCount(const IntRect& box);  // 1: painted whole
  static int bandRows(const IntRect& box);
  static uint32_t allBands(const IntRect& box) { return (2u << (bandCount(box) - 1)) - 1; }
  // The bands that rows [firstRow, firstRow + rows) of the raster fall in.
  static uint32_t bandsOfRows(const IntRect& box, int firstRow, int rows);
  // Uncleared: each band clears its own rows as it is painted, on the thread that paints it.
  SurfacePtr blankRaster(const IntRect& box) const;
  static void paintBand(cairo_surface_t* raster, const LookKey& key, const IntRect& box, int band);
  // The same band into memory of its own: its rows alone, `stride` apart (an ARGB32 raster of the
  // look's width), pixel for pixel what paintBand writes there.
  static void paintBandRows(unsigned char* rows, int stride, const LookKey& key, const IntRect& box,
                            int band);
  // The bytes of a raster for the box when the cache may keep one at all under `budget` (not too
  // large a surface, at most half the budget), else 0.
  static size_t keepableBytes(const IntRect& box, size_t budget);
  // An opaque rectangle within the longest run of painted bands.
  static IntRect coreOf(cairo_surface_t* raster, const IntRect& box, uint32_t bandsPainted);
  // Each row's opaque run through the centre column, taken as each band is painted, while its
  // pixels are still near at hand; the core is then found from them without reading the raster
  // again, and is the one coreOf() finds in the raster.
  struct RowRuns {
    RowRuns() = default;
    explicit RowRuns(int rows)
        : left(static_cast<size_t>(rows)), right(static_cast<size_t>(rows)) {}
    std::vector<int> left, right;  // per row of the look's box; bands of it filled at once
  };
  static void measureBand(cairo_surface_t* raster, const IntRect& box, int band, RowRuns& runs);
  static IntRect coreOf(const RowRuns& runs, const IntRect& box, uint32_t bandsPainted);
  bool store(const LookKey& key, CachedLook& entry, Raster raster);
  // Bands painted into an entry's kept raster, and its core found anew.
  void addBands(const LookKey& key, CachedLook& entry, uint32_t bands, const IntRect& core);

  // Packs one whole raster kept since it was painted: its opaque core becomes runs of pixels,
  // which usually take a small part of its memory. Packing a large raster takes milliseconds, so
  // it waits for idle time; true while more are left to try.
  bool packNext();
  // The raster with its opaque core as runs; nullopt when the core is small or its pixels vary
  // too much for runs to save memory.
  std::optional<PackedRaster> pack(cairo_surface_t* raster, const IntRect& core) const;

  size_t bytes() const { return bytes_; }            // of the rasters, which the budget bounds
  size_t rasterised() const { return rasterised_; }  // total cache misses
  size_t pixelsPainted() const { return pixelsPainted_; }  // total, into kept rasters
  size_t bytesDropped() const { return bytesDropped_; }    // total, of evicted rasters
  size_t entries() const { return entries_.size(); }
  const RasterPool& pool() const { return *pool_; }

 private:
  // Frees room for `incoming` more bytes without touching the current use; false if it cannot.
  bool makeRoom(size_t incoming);
  void dropRaster(CachedLook& entry);
  void showCore(CachedLook& entry);  // the whole raster's opaque view, made or refreshed
  void toPack(const LookKey& key);
  static size_t pixelsIn(const IntRect& box, uint32_t bands);
  void trimEntries();  // keeps the number of boxes bounded
  void fitPool();      // the pool keeps what the budget leaves beside the rasters

  std::shared_ptr<RasterPool> pool_ = RasterPool::make();
  size_t budget_;
  size_t bytes_ = 0;
  size_t rasterised_ = 0;
  size_t pixelsPainted_ = 0;
  size_t bytesDropped_ = 0;
  uint64_t use_ = 1;
  uint64_t aheadUse_ = 0;  // the use during which warming last ran
  std::unordered_map<LookKey, CachedLook, LookKeyHash> entries_;
  std::list<LookKey> lru_;         // every entry; front: most recent
  std::list<LookKey> rasterLru_;   // entries with a raster; front: most recent
  std::vector<LookKey> unpacked_;  // whole rasters painted since packNext() last reached them
  SurfacePtr scratchSurface_;
  ContextPtr scratch_;
  cairo_t* scratch();
};

}  // namespace dressup::render

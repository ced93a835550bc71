#pragma once

// Memory for large rasters and frames. On the Linux desktop a large one gets a mapping of its own,
// aligned and marked for huge pages: a cold 4K frame otherwise takes tens of thousands of page
// faults across the painting threads. Elsewhere, and for small ones, the heap serves as usual.
// The looks' rasters come from a pool that keeps freed memory for the next ones.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "engine/render/cairo_handles.h"

namespace dressup::render {

class RasterPool;

// A cleared ARGB32 image surface (an error surface where cairo refuses the size).
SurfacePtr newRaster(int width, int height);

// Memory for pixels, aligned for any of them, uncleared; null `data()` when it cannot be had.
class PixelBlock {
 public:
  PixelBlock() = default;
  explicit PixelBlock(size_t bytes);
  // A large block as a mapping of its own, which comes cleared; empty where none is made.
  static PixelBlock cleared(size_t bytes);
  ~PixelBlock();
  PixelBlock(PixelBlock&& other) noexcept;
  PixelBlock& operator=(PixelBlock&& other) noexcept;
  unsigned char* data() const { return data_; }
  size_t bytes() const { return bytes_; }

 private:
  friend class RasterPool;
  PixelBlock(unsigned char* data, size_t bytes, bool mapped)
      : data_(data), bytes_(bytes), mapped_(mapped) {}
  void release();
  unsigned char* data_ = nullptr;
  size_t bytes_ = 0;
  bool mapped_ = false;
  std::shared_ptr<RasterPool> pool_;  // set for a block of the pool's, which goes back to it
};

// Raster memory that is kept once used: rasters are carved from a few large mappings marked for
// huge pages, and a freed one's pages serve the next, whatever their sizes (neighbours freed
// merge). Mapping fresh memory per look costs a page fault per page, the kernel clearing each, and
// unmapping it stops every painting thread to flush its TLB. The pages of free memory beyond the
// room its owner sets (what the byte budget leaves beside the kept rasters) go back to the system.
// Safe from several threads; a block keeps its pool alive. Without mappings (the browser) blocks
// come from the heap.
class RasterPool : public std::enable_shared_from_this<RasterPool> {
 public:
  static std::shared_ptr<RasterPool> make() { return std::shared_ptr<RasterPool>(new RasterPool); }
  ~RasterPool();
  RasterPool(const RasterPool&) = delete;
  RasterPool& operator=(const RasterPool&) = delete;

  // An ARGB32 image surface over pool memory, cleared or not (the caller then writes every pixel
  // it will read); an error surface where cairo refuses the size.
  SurfacePtr raster(int width, int height, bool cleared);
  // Uncleared memory for `bytes`, which goes back to the pool when the block goes.
  PixelBlock take(size_t bytes);
  // The free memory kept in pages at most; the rest is given back now and as blocks return.
  void setRoom(size_t bytes);

  size_t held() const;         // free memory kept in pages
  size_t pagedIn() const;      // memory the pool has had the system page in, in all
  size_t reusedBytes() const;  // handed out again from kept pages, in all

 private:
  friend class PixelBlock;
  RasterPool() = default;
  void giveBack(unsigned char* data, size_t bytes);
  // Under the lock:
  bool carve(size_t pages, unsigned char*& data);
  void addFree(size_t chunk, uint32_t first, uint32_t count);
  void removeFree(size_t chunk, uint32_t first, uint32_t count);
  void markUsed(size_t chunk, uint32_t first, uint32_t count, int delta);
  void trim();

  struct Chunk {
    unsigned char* base = nullptr;
    std::map<uint32_t, uint32_t> free;  // first page -> pages
    std::vector<uint32_t> used;         // pages in use per huge-page extent
    std::vector<bool> resident;         // per extent: paged in since last given back
  };
  mutable std::mutex mutex_;
  std::vector<Chunk> chunks_;
  std::set<std::pair<uint32_t, std::pair<size_t, uint32_t>>> bySize_;  // (pages, (chunk, first))
  size_t held_ = 0;
  size_t room_ = 0;
  size_t pagedIn_ = 0;
  size_t reused_ = 0;
};

}  // namespace dressup::render

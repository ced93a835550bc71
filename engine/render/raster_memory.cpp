#include "engine/render/raster_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define DRESSUP_HUGE_PAGES 1
#endif

namespace dressup::render {
namespace {

#ifdef DRESSUP_HUGE_PAGES

constexpr size_t kHugePage = size_t{2} << 20;
// Below this a huge page would waste too much of itself.
constexpr size_t kLeastBytes = 2 * kHugePage;

size_t wholeHugePages(size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Whole huge pages, aligned to one and cleared; null when the mapping fails.
void* mapAligned(size_t bytes) {
  const size_t wanted = wholeHugePages(bytes);
  void* raw = mmap(nullptr, wanted + kHugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  // The slack before and after the aligned part goes back at once.
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const size_t after = start + wanted + kHugePage - (aligned + wanted);
  if (after > 0) munmap(reinterpret_cast<void*>(aligned + wanted), after);
  void* base = reinterpret_cast<void*>(aligned);
  madvise(base, wanted, MADV_HUGEPAGE);  // a hint: without it the pages are ordinary ones
  return base;
}

const cairo_user_data_key_t kBlockKey{};

#endif

}  // namespace

SurfacePtr newRaster(int width, int height) {
#ifdef DRESSUP_HUGE_PAGES
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const size_t bytes = stride > 0 && height > 0 ? static_cast<size_t>(stride) * height : 0;
  if (bytes >= kLeastBytes) {
    auto block = std::make_unique<PixelBlock>(PixelBlock::cleared(bytes));
    if (block->data()) {
      SurfacePtr s(cairo_image_surface_create_for_data(block->data(), CAIRO_FORMAT_ARGB32, width,
                                                       height, stride));
      auto free = [](void* b) { delete static_cast<PixelBlock*>(b); };
      if (cairo_surface_status(s.get()) == CAIRO_STATUS_SUCCESS &&
          cairo_surface_set_user_data(s.get(), &kBlockKey, block.get(), free) ==
              CAIRO_STATUS_SUCCESS) {
        block.release();  // the surface's now
        return s;
      }
    }
  }
#endif
  return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

PixelBlock PixelBlock::cleared(size_t bytes) {
#ifdef DRESSUP_HUGE_PAGES
  if (void* base = bytes ? mapAligned(bytes) : nullptr)
    return PixelBlock(static_cast<unsigned char*>(base), wholeHugePages(bytes), true);
#endif
  (void)bytes;
  return {};
}

PixelBlock::PixelBlock(size_t bytes) {
  if (bytes == 0) return;
#ifdef DRESSUP_HUGE_PAGES
  if (bytes >= kLeastBytes) {
    *this = cleared(bytes);
    if (data_) return;
  }
#endif
  constexpr size_t kAlign = 64;
  data_ = static_cast<unsigned char*>(
      std::aligned_alloc(kAlign, (bytes + kAlign - 1) / kAlign * kAlign));
  if (data_) bytes_ = bytes;
}
PixelBlock::~PixelBlock() {
  release();
}

PixelBlock::PixelBlock(PixelBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      pool_(std::move(other.pool_)) {}

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    pool_ = std::move(other.pool_);
  }
  return *this;
}

void PixelBlock::release() {
  if (pool_) {
    pool_->giveBack(data_, bytes_);
    pool_.reset();
  } else {
#ifdef DRESSUP_HUGE_PAGES
    if (mapped_) munmap(data_, bytes_);
#endif
    if (!mapped_) std::free(data_);
  }
  data_ = nullptr;
  bytes_ = 0;
  mapped_ = false;
}

namespace {

// Pool memory is counted in pages and paged in and given back in huge-page extents.
constexpr size_t kPoolPage = 4096;
constexpr uint32_t kExtentPages = (2u << 20) / kPoolPage;
// Each mapping holds this much address space (none of it paged in until used); a raster larger
// than half of one gets a mapping of its own.
constexpr uint32_t kChunkPages = (256u << 20) / kPoolPage;
[[maybe_unused]] constexpr uint32_t kChunkExtents = kChunkPages / kExtentPages;  // huge pages only
// Below this the heap serves rasters as quickly and keeps their memory itself.
constexpr size_t kPooledFrom = 64u << 10;

const cairo_user_data_key_t kPoolBlockKey{};

}  // namespace

RasterPool::~RasterPool() {
#ifdef DRESSUP_HUGE_PAGES
  for (Chunk& c : chunks_) munmap(c.base, size_t{kChunkPages} * kPoolPage);
#endif
}

PixelBlock RasterPool::take(size_t bytes) {
#ifdef DRESSUP_HUGE_PAGES
  const size_t pages = (bytes + kPoolPage - 1) / kPoolPage;
  if (bytes >= kPooledFrom && pages <= kChunkPages / 2) {
    unsigned char* data = nullptr;
    std::lock_guard lock(mutex_);
    if (carve(pages, data)) {
      PixelBlock block(data, pages * kPoolPage, false);
      block.pool_ = shared_from_this();
      return block;
    }
  }
#endif
  return PixelBlock(bytes);
}

bool RasterPool::carve(size_t pages, unsigned char*& data) {
#ifdef DRESSUP_HUGE_PAGES
  // The smallest free run that holds it, the lowest first: use packs to the front and the back
  // stays free to give away.
  auto it = bySize_.lower_bound({static_cast<uint32_t>(pages), {0, 0}});
  if (it == bySize_.end()) {
    void* raw = mmap(nullptr, size_t{kChunkPages + kExtentPages} * kPoolPage,
                     PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return false;
    // Aligned to a huge page, the slack given back.
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const size_t huge = size_t{kExtentPages} * kPoolPage;
    const uintptr_t aligned = (start + huge - 1) / huge * huge;
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + size_t{kChunkPages + kExtentPages} * kPoolPage;
    const uintptr_t used = aligned + size_t{kChunkPages} * kPoolPage;
    if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
    Chunk c;
    c.base = reinterpret_cast<unsigned char*>(aligned);
    madvise(c.base, size_t{kChunkPages} * kPoolPage, MADV_HUGEPAGE);
    c.used.assign(kChunkExtents, 0);
    c.resident.assign(kChunkExtents, false);
    chunks_.push_back(std::move(c));
    addFree(chunks_.size() - 1, 0, kChunkPages);
    it = bySize_.lower_bound({static_cast<uint32_t>(pages), {0, 0}});
  }
  const size_t chunk = it->second.first;
  const uint32_t first = it->second.second, count = it->first;
  removeFree(chunk, first, count);
  if (count > pages)
    addFree(chunk, first + static_cast<uint32_t>(pages), count - static_cast<uint32_t>(pages));
  markUsed(chunk, first, static_cast<uint32_t>(pages), 1);
  data = chunks_[chunk].base + size_t{first} * kPoolPage;
  return true;
#else
  (void)pages;
  (void)data;
  return false;
#endif
}

void RasterPool::addFree(size_t chunk, uint32_t first, uint32_t count) {
  chunks_[chunk].free.emplace(first, count);
  bySize_.insert({count, {chunk, first}});
}

void RasterPool::removeFree(size_t chunk, uint32_t first, uint32_t count) {
  chunks_[chunk].free.erase(first);
  bySize_.erase({count, {chunk, first}});
}

// Counts pages in use per extent; an extent that gains its first page in use is paged in (if it
// was not), one that loses its last is free memory kept.
void RasterPool::markUsed(size_t chunk, uint32_t first, uint32_t count, int delta) {
  Chunk& c = chunks_[chunk];
  for (uint32_t e = first / kExtentPages; e * kExtentPages < first + count; ++e) {
    const uint32_t from = std::max(first, e * kExtentPages);
    const uint32_t to = std::min(first + count, (e + 1) * kExtentPages);
    const uint32_t was = c.used[e];
    c.used[e] = delta > 0 ? was + (to - from) : was - (to - from);
    const size_t extentBytes = size_t{kExtentPages} * kPoolPage;
    if (delta > 0 && was == 0) {
      if (c.resident[e]) {
        held_ -= extentBytes;
        reused_ += extentBytes;
      } else {
        pagedIn_ += extentBytes;
        c.resident[e] = true;
      }
    } else if (delta < 0 && c.used[e] == 0 && c.resident[e]) {
      held_ += extentBytes;
    }
  }
}

void RasterPool::giveBack(unsigned char* data, size_t bytes) {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < chunks_.size(); ++i) {
    Chunk& c = chunks_[i];
    if (data < c.base || data >= c.base + size_t{kChunkPages} * kPoolPage) continue;
    uint32_t first = static_cast<uint32_t>((data - c.base) / kPoolPage);
    uint32_t count = static_cast<uint32_t>(bytes / kPoolPage);
    markUsed(i, first, count, -1);
    // Merged with free neighbours.
    auto next = c.free.lower_bound(first);
    if (next != c.free.end() && next->first == first + count) {
      const uint32_t n = next->second;
      removeFree(i, next->first, n);
      count += n;
    }
    auto prev = c.free.lower_bound(first);
    if (prev != c.free.begin()) {
      --prev;
      if (prev->first + prev->second == first) {
        const uint32_t p = prev->first, n = prev->second;
        removeFree(i, p, n);
        first = p;
        count += n;
      }
    }
    addFree(i, first, count);
    trim();
    return;
  }
}

void RasterPool::setRoom(size_t bytes) {
  std::lock_guard lock(mutex_);
  room_ = bytes;
  trim();
}

void RasterPool::trim() {
#ifdef DRESSUP_HUGE_PAGES
  // The extents furthest back go first: use packs to the front.
  const size_t extentBytes = size_t{kExtentPages} * kPoolPage;
  for (size_t i = chunks_.size(); held_ > room_ && i-- > 0;) {
    Chunk& c = chunks_[i];
    for (uint32_t e = kChunkExtents; held_ > room_ && e-- > 0;) {
      if (c.used[e] || !c.resident[e]) continue;
      madvise(c.base + size_t{e} * extentBytes, extentBytes, MADV_DONTNEED);
      c.resident[e] = false;
      held_ -= extentBytes;
    }
  }
#endif
}

size_t RasterPool::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

size_t RasterPool::pagedIn() const {
  std::lock_guard lock(mutex_);
  return pagedIn_;
}

size_t RasterPool::reusedBytes() const {
  std::lock_guard lock(mutex_);
  return reused_;
}

SurfacePtr RasterPool::raster(int width, int height, bool cleared) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const size_t bytes = stride > 0 && height > 0 ? static_cast<size_t>(stride) * height : 0;
  if (bytes < kPooledFrom) return newRaster(width, height);
  auto block = std::make_unique<PixelBlock>(take(bytes));
  if (!block->data() || !block->pool_) return newRaster(width, height);
  SurfacePtr s(cairo_image_surface_create_for_data(block->data(), CAIRO_FORMAT_ARGB32, width,
                                                   height, stride));
  auto free = [](void* b) { delete static_cast<PixelBlock*>(b); };
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s.get(), &kPoolBlockKey, block.get(), free) !=
          CAIRO_STATUS_SUCCESS)
    return newRaster(width, height);
  block.release();  // the surface's now
  if (cleared) {
    // Cleared through cairo, which then knows the surface is clear, as it knows of one it made
    // itself, and draws the first shapes on it the same way: the pixels match such a surface's.
    ContextPtr cr(cairo_create(s.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
  }
  return s;
}

}  // namespace dressup::render

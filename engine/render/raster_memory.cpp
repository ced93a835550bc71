#include "engine/render/raster_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
      mapped_(std::exchange(other.mapped_, false)) {}

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void PixelBlock::release() {
#ifdef DRESSUP_HUGE_PAGES
  if (mapped_) munmap(data_, bytes_);
#endif
  if (!mapped_) std::free(data_);
  data_ = nullptr;
  bytes_ = 0;
  mapped_ = false;
}

}  // namespace dressup::render

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/display/stage.h"
#include "engine/render/look_cache.h"
#include "engine/render/renderer.h"

namespace dressup::render {

// Rasterising ahead of time what views will draw once shown, and knowing when the last warming
// still holds; see Renderer::warm() and Renderer::warmingHolds().
class Warming {
 public:
  bool warm(LookCache& cache, const std::vector<WarmView>& views, double sliceMs);
  bool holds(display::Stage& stage, const LookCache& cache);

 private:
  // What the last finished warming placed.
  struct Warmed {
    bool finished = false;
    uint64_t stageSerial = 0;
    uint64_t revision = 0;
    size_t bytesDropped = 0;
    std::vector<display::ViewId> views;    // sorted
    std::vector<display::ViewId> related;  // the views and their ancestors, sorted
  };

  void finish(const std::vector<WarmView>& views, const LookCache& cache);
  // Gives the allocator's free memory back once enough rasters went.
  void trimHeap(const LookCache& cache);

  Warmed warmed_;
  std::vector<display::ViewChangeRecord> changes_;  // kept for its capacity
  [[maybe_unused]] size_t trimmedAt_ =
      0;  // the cache's dropped bytes when the heap was last trimmed
};

}  // namespace dressup::render

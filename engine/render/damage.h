#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/render/look_cache.h"

namespace dressup::render {

// What one frame drew for one view.
struct DrawnLook {
  display::ViewId id;
  Placement placement;
  IntRect box;                  // device pixels, never empty
  CachedLook* entry = nullptr;  // the cache's for the placement's key, while its use lasts
};

// A view's look placed on the device and found in the cache; nullopt where it draws nothing.
std::optional<DrawnLook> drawnLook(LookCache& cache, display::ViewId id, const display::Look* look,
                                   const display::Matrix& device,
                                   const display::ColorTransform& color);

// Device rectangles whose pixels may differ between two frames (each back to front). A view in
// both with the same placement adds nothing as long as its order relative to the other unchanged
// views holds; a view that moved in the stacking marks its boxes like one that changed.
std::vector<IntRect> changedAreas(const std::vector<DrawnLook>& before,
                                  const std::vector<DrawnLook>& after);

// The rectangles clipped to `bounds`, merged into at most `maxRects` that cover them all.
std::vector<IntRect> mergeRects(std::vector<IntRect> rects, const IntRect& bounds,
                                size_t maxRects = 8);
// The same into `out` (emptied first), which keeps its memory from frame to frame.
void mergeRects(const std::vector<IntRect>& rects, const IntRect& bounds, std::vector<IntRect>& out,
                size_t maxRects = 8);

IntRect intersect(const IntRect& a, const IntRect& b);
IntRect unite(const IntRect& a, const IntRect& b);  // an empty rectangle adds nothing
bool overlaps(const IntRect& a, const IntRect& b);
// The parts of `box` outside `hole` (a part of it): up to four rectangles, none empty.
std::vector<IntRect> around(const IntRect& box, const IntRect& hole);
// The same into `out`; returns how many.
size_t around(const IntRect& box, const IntRect& hole, IntRect (&out)[4]);
inline bool isEmpty(const IntRect& r) {
  return r.width <= 0 || r.height <= 0;
}

}  // namespace dressup::render

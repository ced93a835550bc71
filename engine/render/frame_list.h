#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/display/stage.h"
#include "engine/render/damage.h"
#include "engine/render/look_cache.h"

namespace dressup::render {

// The looks a frame draws, kept from frame to frame and brought up to date from the stage's
// changes: when views only moved by whole pixels (a drag), their subtrees alone are placed again,
// with no walk of the tree and no cache lookup, and the damage is where their looks were and are.
// Anything else (a new key: a look, colour or subpixel phase; views made, removed, shown, hidden
// or reordered) walks the whole tree again. The cache entries it points to stay while the cache's
// use they were found in lasts: a new use begun by anyone else rebuilds the list at its next
// update.
class FrameList {
 public:
  // Brings the list up to date; `rebuild` walks the whole tree whatever changed. Appends to
  // `damage` the device rectangles that may differ from the previous update's looks; returns the
  // looks it placed.
  size_t update(display::Stage& stage, LookCache& cache, bool rebuild,
                std::vector<IntRect>& damage);
  const std::vector<DrawnLook>& looks() const { return looks_; }

 private:
  // A view the walk reached: what its parent passed down, and where its subtree's looks and nodes
  // lie (contiguous, back to front).
  struct Node {
    display::ViewId id;
    display::Matrix parentMatrix;
    display::ColorTransform parentColor;
    uint32_t firstLook = 0, endLook = 0;
    uint32_t endNode = 0;  // past its last descendant
  };
  struct Walked {
    display::ViewId id;
    const display::Look* look;
    display::Matrix matrix;
    display::ColorTransform color;
  };

  void rebuild(display::Stage& stage, LookCache& cache, std::vector<IntRect>& damage);
  // False when the view's subtree no longer has the shape it had (then the tree is walked).
  bool patch(display::Stage& stage, display::ViewId id, std::vector<IntRect>& damage);
  void walk(display::ViewRef view, const display::Matrix& parentMatrix,
            const display::ColorTransform& parentColor, int depth);
  const Node* nodeOf(display::ViewId id) const;

  std::vector<DrawnLook> looks_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> nodeAtSlot_;  // a view's slot -> its node + 1; 0: not reached
  uint64_t stageSerial_ = 0;
  uint64_t revision_ = 0;
  uint64_t use_ = 0;  // the cache's use the entries were found in
  // Scratch, kept for its capacity: a steady frame allocates nothing.
  std::vector<display::ViewChangeRecord> changes_;
  std::vector<Node> walkedNodes_;
  std::vector<Walked> walked_;
  std::vector<DrawnLook> before_;
};

}  // namespace dressup::render

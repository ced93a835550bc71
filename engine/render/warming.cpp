#include "engine/render/warming.h"

#include <algorithm>
#include <chrono>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/render/damage.h"
#include "engine/render/draw_list.h"

namespace dressup::render {
namespace {

bool before(display::ViewId a, display::ViewId b) {
  return a.slot != b.slot ? a.slot < b.slot : a.generation < b.generation;
}

bool holdsId(const std::vector<display::ViewId>& sorted, display::ViewId id) {
  return std::binary_search(sorted.begin(), sorted.end(), id, before);
}

// The placements a warmed view draws, as it will be shown.
std::vector<Placement> placementsOf(const WarmView& w) {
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
}

// One slice of warming: its clock, and the views' placements worked out when first needed, so
// that a slice that runs out early leaves the rest of the list unplaced.
class Slice {
 public:
  Slice(LookCache& cache, const std::vector<WarmView>& views, double ms)
      : cache_(cache), views_(views), ms_(ms), placed_(views.size()) {}

  bool over() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count() >= ms_;
  }
  // Packs painted rasters before anything more is painted: that makes room for the rest. False
  // when the slice ran out first.
  bool packPainted() {
    for (bool more = cache_.packNext(); more; more = cache_.packNext())
      if (over()) return false;
    return true;
  }
  const std::vector<Placement>& placements(size_t i) {
    if (!placed_[i]) placed_[i] = placementsOf(views_[i]);
    return *placed_[i];
  }
  // Paints what the views need into the cache's room; false when the slice ran out first.
  bool paintViews();

 private:
  using Clock = std::chrono::steady_clock;
  LookCache& cache_;
  const std::vector<WarmView>& views_;
  double ms_;
  Clock::time_point start_ = Clock::now();
  std::vector<std::optional<std::vector<Placement>>> placed_;
};

bool Slice::paintViews() {
  // Warming fills free room only, unless the view may displace: with none left there is
  // nothing more to paint for the others.
  constexpr size_t kLeastRoom = 64u << 10;
  // Once nothing more can be pushed out, the rest only fills free room.
  bool mayDisplace = true;
  for (size_t i = 0; i < views_.size(); ++i) {
    const bool displaces = views_[i].displaces && mayDisplace;
    if (!displaces && cache_.bytes() + kLeastRoom > cache_.budget()) continue;
    for (const Placement& p : placements(i)) {
      CachedLook& entry = cache_.find(p.key, true);
      if (entry.kept() || isEmpty(entry.box)) continue;
      if (over()) return false;
      // Without room it is left for its frame. What this warming or the last frame found stays.
      if (!cache_.keep(p.key, entry, displaces)) {
        if (displaces) mayDisplace = false;
      } else if (!packPainted()) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool Warming::warm(LookCache& cache, const std::vector<WarmView>& views, double sliceMs) {
  Slice slice(cache, views, sliceMs);
  if (!slice.packPainted()) return true;
  // What the displacing views hold is found first, so that none of them pushes out another's:
  // when they do not fit together, the rest waits for its frame instead of churning.
  for (size_t i = 0; i < views.size(); ++i)
    if (views[i].displaces)
      for (const Placement& p : slice.placements(i)) cache.find(p.key, true);
  if (!slice.paintViews()) return true;
  // What may show next is made the most recently found, the first views most of all: a frame
  // that needs room takes it from other looks first.
  for (size_t i = views.size(); i-- > 0;)
    for (const Placement& at : slice.placements(i)) cache.find(at.key, true);
  finish(views, cache);
  trimHeap(cache);
  return false;
}

void Warming::finish(const std::vector<WarmView>& views, const LookCache& cache) {
  warmed_ = {};
  display::Stage* stage = nullptr;
  for (const WarmView& w : views) {
    if (!w.view.alive()) continue;
    stage = w.view.stage();
    warmed_.views.push_back(w.view.id());
    for (display::ViewRef v = w.view; v; v = v.parent()) warmed_.related.push_back(v.id());
  }
  if (!stage) return;
  for (auto* ids : {&warmed_.views, &warmed_.related}) {
    std::sort(ids->begin(), ids->end(), before);
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
  }
  warmed_.finished = true;
  warmed_.stageSerial = stage->serial();
  warmed_.revision = stage->revision();
  warmed_.bytesDropped = cache.bytesDropped();
}

void Warming::trimHeap(const LookCache& cache) {
#ifdef __GLIBC__
  // Evicted rasters from the allocator's heap stay with the process until it is trimmed; the
  // idle time after warming is when that costs no frame anything.
  constexpr size_t kTrimAfterBytes = 32u << 20;
  if (cache.bytesDropped() - trimmedAt_ >= kTrimAfterBytes) {
    malloc_trim(0);
    trimmedAt_ = cache.bytesDropped();
  }
#else
  (void)cache;
#endif
}

bool Warming::holds(display::Stage& stage, const LookCache& cache) {
  Warmed& w = warmed_;
  if (!w.finished || w.stageSerial != stage.serial() || w.bytesDropped != cache.bytesDropped())
    return false;
  changes_.clear();
  if (!stage.changesSince(w.revision, changes_)) return w.finished = false;
  for (const display::ViewChangeRecord& c : changes_) {
    if (c.change == display::ViewChange::Tree || holdsId(w.related, c.view))
      return w.finished = false;
    // Inside a warmed view, it changes that view's looks.
    for (display::ViewRef v = display::ViewRef(&stage, c.view).parent(); v; v = v.parent())
      if (holdsId(w.views, v.id())) return w.finished = false;
  }
  w.revision = stage.revision();
  return true;
}

}  // namespace dressup::render

/*
 * Works out which device rectangles must be redrawn between two frames, and holds the rectangle
 * arithmetic for it. Looks placed through the cache become boxes with a placement; two lists of
 * these are compared by view id, placement and stacking order, and the boxes that differ come out
 * unclipped and possibly repeated. Merging then clips them and joins them into a short list.
 * Nothing is kept here between calls: the only lasting state touched is the cache passed in.
 */
#include "engine/render/damage.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace dressup::render {
namespace {

// The generation is part of the key, so a slot with another generation counts as a different view.
uint64_t keyOf(display::ViewId id) {
  return static_cast<uint64_t>(id.slot) << 32 | id.generation;
}

// Widened before multiplying so large boxes don't overflow int; the empty test keeps two negative
// sides from giving a positive area.
long long area(const IntRect& r) {
  return isEmpty(r) ? 0 : static_cast<long long>(r.width) * r.height;
}

}  // namespace

IntRect unite(const IntRect& a, const IntRect& b) {
  // An empty rectangle still has a position, which would stretch the result if it were not
  // skipped.
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// Marks the members of one longest increasing run (not necessarily contiguous) of `values`.
std::vector<bool> longestIncreasing(const std::vector<size_t>& values) {
  std::vector<size_t> tails;  // positions: tails[k] ends a run of length k+1
  std::vector<long> previous(values.size(), -1);
  for (size_t i = 0; i < values.size(); ++i) {
    // Finds the shortest run that `values[i]` cannot extend and makes it end here, as a smaller
    // end is easier to extend. For {2, 0, 1}, 0 replaces 2, then 1 extends 0, so positions 1 and 2
    // are marked.
    auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                               [&](size_t pos, size_t v) { return values[pos] < v; });
    if (it != tails.begin()) previous[i] = static_cast<long>(*(it - 1));
    if (it == tails.end())
      tails.push_back(i);
    else
      *it = i;
  }
  std::vector<bool> in(values.size(), false);
  for (long i = tails.empty() ? -1 : static_cast<long>(tails.back()); i >= 0; i = previous[i])
    in[i] = true;
  return in;
}

}  // namespace

IntRect intersect(const IntRect& a, const IntRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that only share an edge have no pixel in common and count as apart.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool overlaps(const IntRect& a, const IntRect& b) {
  return !isEmpty(intersect(a, b));
}

std::optional<DrawnLook> drawnLook(LookCache& cache, display::ViewId id, const display::Look* look,
                                   const display::Matrix& device,
                                   const display::ColorTransform& color) {
  auto placement = place(look, device, color);
  if (!placement) return std::nullopt;
  CachedLook& entry = cache.find(placement->key);
  if (isEmpty(entry.box)) return std::nullopt;
  // The cached box is relative to the placement, so a copy is shifted and the entry stays usable
  // at other places.
  IntRect box = entry.box;
  box.x += placement->x;
  box.y += placement->y;
  return DrawnLook{id, *placement, box, &entry};
}

std::vector<IntRect> changedAreas(const std::vector<DrawnLook>& before,
                                  const std::vector<DrawnLook>& after) {
  std::unordered_map<uint64_t, size_t> earlier;
  earlier.reserve(before.size());
  // With a repeated id, `emplace` keeps the first position; later ones are never matched and end
  // up as damage.
  for (size_t i = 0; i < before.size(); ++i) earlier.emplace(keyOf(before[i].id), i);

  std::vector<IntRect> damage;
  std::vector<bool> kept(before.size(), false);
  std::vector<size_t> order;     // earlier positions of the unchanged views, in the new order
  std::vector<size_t> orderNew;  // their new positions
  for (size_t i = 0; i < after.size(); ++i) {
    const DrawnLook& now = after[i];
    auto it = earlier.find(keyOf(now.id));
    if (it == earlier.end() || kept[it->second]) {
      damage.push_back(now.box);
      continue;
    }
    const DrawnLook& then = before[it->second];
    // Set for changed views too, since their old box is added below and must not be added again as
    // a vanished one.
    kept[it->second] = true;
    if (then.placement.key == now.placement.key && then.placement.x == now.placement.x &&
        then.placement.y == now.placement.y) {
      order.push_back(it->second);
      orderNew.push_back(i);
    } else {
      damage.push_back(then.box);
      damage.push_back(now.box);
    }
  }
  for (size_t i = 0; i < before.size(); ++i)
    if (!kept[i]) damage.push_back(before[i].box);
  // Views outside the run are the ones treated as restacked. From A, B, C to C, A, B the order is
  // {2, 0, 1}: A and B stay, and only C's boxes are added.
  std::vector<bool> inOrder = longestIncreasing(order);
  for (size_t k = 0; k < order.size(); ++k) {
    if (inOrder[k]) continue;
    damage.push_back(before[order[k]].box);
    damage.push_back(after[orderNew[k]].box);
  }
  return damage;
}

std::vector<IntRect> mergeRects(std::vector<IntRect> rects, const IntRect& bounds,
                                size_t maxRects) {
  std::vector<IntRect> out;
  mergeRects(rects, bounds, out, maxRects);
  return out;
}

void mergeRects(const std::vector<IntRect>& rects, const IntRect& bounds, std::vector<IntRect>& out,
                size_t maxRects) {
  // `rects` must not be the same vector as `out`, or it would be emptied before it is read.
  out.clear();
  for (const IntRect& r : rects) {
    IntRect c = intersect(r, bounds);
    if (!isEmpty(c)) out.push_back(c);
  }
  // Beyond a few dozen the pairwise search costs more than it saves: take the box around all.
  if (out.size() > 64) {
    IntRect all = out.front();
    for (const IntRect& r : out) all = unite(all, r);
    out.assign(1, all);
    return;
  }
  maxRects = std::max<size_t>(maxRects, 1);
  while (out.size() > 1) {
    size_t bestI = 0, bestJ = 1;
    long long bestWaste = -1;
    for (size_t i = 0; i < out.size(); ++i)
      for (size_t j = i + 1; j < out.size(); ++j) {
        // Pixels the joined box adds that neither rectangle holds, never negative, so -1 can mean
        // "no pair yet". Two 10x10 squares side by side waste 200 - 100 - 100 = 0; with a gap of
        // 10 between them, 300 - 200 = 100.
        long long waste = area(unite(out[i], out[j])) - area(out[i]) - area(out[j]) +
                          area(intersect(out[i], out[j]));
        if (bestWaste < 0 || waste < bestWaste) bestWaste = waste, bestI = i, bestJ = j;
      }
    // Joins that waste nothing go on even below the limit; wasteful ones are made only while above
    // it. The rectangles left may still overlap.
    if (bestWaste > 0 && out.size() <= maxRects) break;
    out[bestI] = unite(out[bestI], out[bestJ]);
    // `bestJ` is always the greater index, so erasing it leaves the joined rectangle in place.
    out.erase(out.begin() + bestJ);
  }
}

std::vector<IntRect> around(const IntRect& box, const IntRect& hole) {
  IntRect parts[4];
  const size_t n = around(box, hole, parts);
  return {parts, parts + n};
}

size_t around(const IntRect& box, const IntRect& hole, IntRect (&out)[4]) {
  if (isEmpty(hole)) {
    out[0] = box;
    return 1;
  }
  // Above and below take the full width, left and right only the hole's rows, so no parts overlap.
  // Box {0, 0, 10, 10} with hole {2, 3, 4, 5} gives {0, 0, 10, 3}, {0, 8, 10, 2}, {0, 3, 2, 5} and
  // {6, 3, 4, 5}.
  const IntRect parts[4] = {
      {box.x, box.y, box.width, hole.y - box.y},
      {box.x, hole.y + hole.height, box.width, box.y + box.height - hole.y - hole.height},
      {box.x, hole.y, hole.x - box.x, hole.height},
      {hole.x + hole.width, hole.y, box.x + box.width - hole.x - hole.width, hole.height}};
  // A side the hole touches gives an empty part, which is dropped; a hole equal to the box leaves
  // 0.
  size_t n = 0;
  for (const IntRect& r : parts)
    if (!isEmpty(r)) out[n++] = r;
  return n;
}

}  // namespace dressup::render

#include "engine/render/frame_list.h"

#include <algorithm>

#include "engine/render/draw_list.h"

namespace dressup::render {
namespace {

// As deep as the stage lets a tree grow.
constexpr int kMaxDepth = 256;

bool samePlace(const Placement& a, const Placement& b) {
  return a.x == b.x && a.y == b.y && a.key == b.key;
}

}  // namespace

const FrameList::Node* FrameList::nodeOf(display::ViewId id) const {
  if (id.slot >= nodeAtSlot_.size() || nodeAtSlot_[id.slot] == 0) return nullptr;
  const Node& n = nodes_[nodeAtSlot_[id.slot] - 1];
  return n.id == id ? &n : nullptr;
}

void FrameList::walk(display::ViewRef view, const display::Matrix& parentMatrix,
                     const display::ColorTransform& parentColor, int depth) {
  if (depth > kMaxDepth || !view.visible()) return;
  const size_t at = walkedNodes_.size();
  walkedNodes_.push_back(
      {view.id(), parentMatrix, parentColor, static_cast<uint32_t>(walked_.size()), 0, 0});
  const display::Matrix matrix = parentMatrix * view.matrix();
  if (matrix.isFinite()) {
    const display::ColorTransform color = view.colorTransform().concat(parentColor);
    const display::Look* look = view.look();
    if (look && !look->empty() && drawsAnything(color))
      walked_.push_back({view.id(), look, matrix, color});
    for (size_t i = 0, n = view.childCount(); i < n; ++i)
      walk(view.childAt(i), matrix, color, depth + 1);
  }
  walkedNodes_[at].endLook = static_cast<uint32_t>(walked_.size());
  walkedNodes_[at].endNode = static_cast<uint32_t>(walkedNodes_.size());
}

void FrameList::rebuild(display::Stage& stage, LookCache& cache, std::vector<IntRect>& damage) {
  cache.beginUse();
  use_ = cache.use();
  walkedNodes_.clear();
  walked_.clear();
  walk(stage.root(), {}, {}, 0);
  // The list keeps only looks that draw something; a node's range counts those.
  std::swap(before_, looks_);
  looks_.clear();
  std::vector<uint32_t> kept(walked_.size() + 1, 0);  // walked index -> kept looks before it
  for (size_t i = 0; i < walked_.size(); ++i) {
    kept[i] = static_cast<uint32_t>(looks_.size());
    const Walked& w = walked_[i];
    if (auto drawn = drawnLook(cache, w.id, w.look, w.matrix, w.color)) looks_.push_back(*drawn);
  }
  kept[walked_.size()] = static_cast<uint32_t>(looks_.size());
  nodes_.swap(walkedNodes_);
  std::fill(nodeAtSlot_.begin(), nodeAtSlot_.end(), 0);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    Node& n = nodes_[i];
    n.firstLook = kept[n.firstLook];
    n.endLook = kept[n.endLook];
    if (n.id.slot >= nodeAtSlot_.size()) nodeAtSlot_.resize(n.id.slot + 1, 0);
    nodeAtSlot_[n.id.slot] = static_cast<uint32_t>(i + 1);
  }
  for (const IntRect& r : changedAreas(before_, looks_)) damage.push_back(r);
}

bool FrameList::patch(display::Stage& stage, display::ViewId id, std::vector<IntRect>& damage) {
  before_.clear();  // what the caller counts as placed
  const Node* found = nodeOf(id);
  if (!found) return true;  // not reached: under a hidden view, it shows nothing either way
  const size_t index = static_cast<size_t>(found - nodes_.data());
  const Node node = *found;
  walkedNodes_.clear();
  walked_.clear();
  walk(display::ViewRef(&stage, id), node.parentMatrix, node.parentColor, 0);
  if (walkedNodes_.size() != node.endNode - index) return false;
  for (size_t k = 0; k < walkedNodes_.size(); ++k)
    if (!(walkedNodes_[k].id == nodes_[index + k].id)) return false;
  // The looks placed anew. Each must keep its key, and so its entry: a new key is a lookup, and
  // the order in which a frame finds its looks decides what the cache keeps, which only a walk of
  // the whole tree gives.
  const size_t count = node.endLook - node.firstLook;
  for (const Walked& w : walked_) {
    auto placement = place(w.look, w.matrix, w.color);
    if (!placement) return false;
    const size_t at = node.firstLook + before_.size();
    if (before_.size() == count || !(looks_[at].id == w.id) ||
        !(looks_[at].placement.key == placement->key))
      return false;
    CachedLook* entry = looks_[at].entry;
    IntRect box = entry->box;
    box.x += placement->x;
    box.y += placement->y;
    before_.push_back({w.id, *placement, box, entry});
  }
  if (before_.size() != count) return false;
  for (size_t j = 0; j < count; ++j) {
    DrawnLook& old = looks_[node.firstLook + j];
    if (!samePlace(old.placement, before_[j].placement)) {
      damage.push_back(old.box);
      damage.push_back(before_[j].box);
    }
    old = before_[j];
  }
  for (size_t k = 0; k < walkedNodes_.size(); ++k) {
    nodes_[index + k].parentMatrix = walkedNodes_[k].parentMatrix;
    nodes_[index + k].parentColor = walkedNodes_[k].parentColor;
  }
  return true;
}

size_t FrameList::update(display::Stage& stage, LookCache& cache, bool rebuildAll,
                         std::vector<IntRect>& damage) {
  changes_.clear();
  const bool known = !rebuildAll && stageSerial_ == stage.serial() && use_ == cache.use() &&
                     stage.changesSince(revision_, changes_);
  stageSerial_ = stage.serial();
  revision_ = stage.revision();
  bool whole = !known;
  for (size_t i = 0; !whole && i < changes_.size(); ++i) {
    const display::ViewChangeRecord& c = changes_[i];
    if (c.change == display::ViewChange::Tree) whole = true;
  }
  if (whole) {
    rebuild(stage, cache, damage);
    return looks_.size();
  }
  display::ViewId last;
  size_t placed = 0;
  for (const display::ViewChangeRecord& c : changes_) {
    if (c.view == last) continue;  // a drag moves one view many times between frames
    last = c.view;
    if (!patch(stage, c.view, damage)) {
      rebuild(stage, cache, damage);
      return looks_.size();
    }
    placed += before_.size();
  }
  // The frame's looks found again, in the order a walk finds them, as entries already held.
  cache.beginUse();
  use_ = cache.use();
  for (DrawnLook& look : looks_) cache.refind(*look.entry);
  return placed;
}

}  // namespace dressup::render

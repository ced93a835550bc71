// States, timeline children, behaviours and their scripts, playing.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/display/stage.h"
#include "engine/display/stage_impl.h"

namespace dressup::display {

using detail::View;

bool Stage::Impl::placementAllowed(const Library* library, const Placement& p, ViewId parent) {
  if (p.symbol >= library->symbols.size()) {
    report("placement '" + p.name + "' in " + describe(parent) + " names symbol " +
           std::to_string(p.symbol) + ", which is not in the library");
    return false;
  }
  const View* pv = get(parent);
  if (pv->depth + 1 > detail::kMaxTreeDepth) {
    report("placement '" + p.name + "': the tree is too deep under " + describe(parent));
    return false;
  }
  // A symbol that places itself, directly or through its placed children, would never end.
  for (const View* a = pv; a; a = a->placed ? get(a->parent) : nullptr) {
    if (a->library == library && a->symbol && a->symbolIndex == p.symbol) {
      report("placement '" + p.name + "' in " + describe(parent) + " would place its own symbol");
      return false;
    }
  }
  return true;
}

void Stage::Impl::applyPlacement(ViewId id, const Placement& p, bool creating) {
  View& v = *get(id);
  if (creating || !v.codeMatrix) {
    Matrix m = p.matrix.isFinite() ? p.matrix : Matrix{};
    if (!(v.matrix == m)) {
      v.matrix = m;
      touch(id, ViewChange::Matrix);
    }
  }
  if (creating || !v.codeColor) {
    ColorTransform c = p.color.isFinite() ? p.color : ColorTransform{};
    if (!(v.color == c)) {
      v.color = c;
      touch(id, ViewChange::Color);
    }
  }
  if ((creating || !v.codeVisible) && v.visible != p.visible) {
    v.visible = p.visible;
    touch(id, ViewChange::Tree);
  }
}

// Creates the view and its state-1 subtree; the caller links the new view into its parent's
// children. `created` receives the new views in pre-order.
ViewId Stage::Impl::build(const Library* library, SymbolIndex symbol, ViewId parent,
                          std::string name, bool placed, std::vector<ViewId>& created) {
  ViewId id = allocate();
  View& v = views[id.slot];
  const Symbol& sym = library->symbols[symbol];
  v.name = std::move(name);
  v.library = library;
  v.symbol = &sym;
  v.symbolIndex = symbol;
  v.button = sym.kind == SymbolKind::Button;
  v.placed = placed;
  v.parent = parent;
  v.depth = get(parent)->depth + 1;
  if (v.button) {
    v.state = 0;
    v.handCursor = true;
  } else {
    v.state = 1;
    setPlaying(v, true);
  }
  created.push_back(id);
  if (const StateDef* def = v.stateDef(1)) {
    for (const Placement& p : def->children) {
      if (!placementAllowed(library, p, id)) continue;
      ViewId child = build(library, p.symbol, id, p.name, true, created);
      applyPlacement(child, p, true);
      views[id.slot].children.push_back(child);
    }
  }
  return id;
}

// Keeps the children that the new state places under the same name and symbol, removes the
// others and creates the missing ones. Code-made children stay in front, in their order.
void Stage::Impl::enterState(ViewId id, int n, std::vector<ViewId>& created) {
  View& v = *get(id);
  if (!v.symbol) return;  // a code-made container has no placements
  const StateDef* def = v.stateDef(n);
  std::vector<ViewId> placedNow, codeMade;
  for (ViewId c : v.children) (get(c)->placed ? placedNow : codeMade).push_back(c);

  std::vector<bool> matched(placedNow.size(), false);
  std::vector<ViewId> order;  // the new state's placements, back to front
  std::vector<const Placement*> toCreate;
  std::vector<size_t> createAt;
  if (def) {
    for (const Placement& p : def->children) {
      bool found = false;
      for (size_t i = 0; i < placedNow.size(); ++i) {
        const View& c = *get(placedNow[i]);
        if (!matched[i] && c.name == p.name && c.symbolIndex == p.symbol &&
            c.library == v.library) {
          matched[i] = true;
          applyPlacement(placedNow[i], p, false);
          order.push_back(placedNow[i]);
          found = true;
          break;
        }
      }
      if (!found) {
        toCreate.push_back(&p);
        createAt.push_back(order.size());
        order.push_back(ViewId{});
      }
    }
  }
  bool changed = !toCreate.empty();
  for (size_t i = 0; i < placedNow.size(); ++i) {
    if (matched[i]) continue;
    removeSubtree(placedNow[i]);  // also drops it from v.children, rebuilt below
    changed = true;
  }
  for (size_t k = 0; k < toCreate.size(); ++k) {
    const Placement& p = *toCreate[k];
    if (!placementAllowed(v.library, p, id)) continue;
    ViewId child = build(v.library, p.symbol, id, p.name, true, created);
    applyPlacement(child, p, true);
    order[createAt[k]] = child;
  }
  std::erase(order, ViewId{});
  order.insert(order.end(), codeMade.begin(), codeMade.end());
  View& self = *get(id);
  if (self.children != order) changed = true;
  self.children = std::move(order);
  if (changed) touch(id, ViewChange::Tree);
}

void Stage::Impl::createBehaviours(const std::vector<ViewId>& created) {
  if (factories.empty()) return;
  for (ViewId id : created) {
    View* v = get(id);
    if (!v || !v->symbol || v->symbol->className.empty()) continue;
    auto it = factories.find(v->symbol->className);
    if (it == factories.end()) continue;
    BehaviourFactory factory = it->second;  // the factory may register others meanwhile
    std::unique_ptr<Behaviour> made;
    runUserCode([&] { made = factory(ViewRef(stage, id)); });
    if (!made) continue;
    if (View* still = get(id)) {
      still->behaviour = std::move(made);
    } else {
      graveyard.push_back(std::move(made));  // its view went while the factory ran
    }
  }
}

void Stage::Impl::runArrival(ViewId id, int state) {
  View* v = get(id);
  if (!v || !v->behaviour) return;
  Behaviour* behaviour = v->behaviour.get();  // stays alive: removal defers its destruction
  runUserCode([&] { behaviour->arrived(state); });
}

void Stage::Impl::runCreationScripts(const std::vector<ViewId>& created) {
  for (ViewId id : created) {
    const View* v = get(id);
    if (!v) continue;
    // A script that already sent this view elsewhere has run that state's script; the creation
    // arrival at state 1 is then out of date.
    if (!v->button && v->state != 1) continue;
    runArrival(id, 1);
  }
}

Status Stage::Impl::moveToState(ViewId id, int n, bool hold) {
  View* v = get(id);
  if (!v) return Status::fail("showState: the view was removed");
  std::string message;
  if (tearingDown) {
    message = "showState: the stage is closing";
  } else if (v->button) {
    message = "showState(" + std::to_string(n) + "): " + describe(id) + " is a button";
  } else if (n < 1 || n > v->stateCount()) {
    message = "showState(" + std::to_string(n) + "): outside 1.." +
              std::to_string(v->stateCount()) + " for " + describe(id);
  } else if (callbackDepth >= detail::kMaxScriptDepth) {
    message = "showState(" + std::to_string(n) + "): scripts nested too deeply at " + describe(id);
  }
  if (!message.empty()) {
    report(message);
    return Status::fail(message);
  }
  if (hold) setPlaying(*v, false);
  if (v->state != n) {
    v->state = n;
    touch(id, ViewChange::Look);
  }
  std::vector<ViewId> created;
  enterState(id, n, created);
  createBehaviours(created);
  runArrival(id, n);
  runCreationScripts(created);
  if (callbackDepth == 0) collect();
  return Status::ok();
}

void Stage::tick() {
  Impl& s = *impl_;
  if (s.moving == 0 || s.tearingDown) return;
  // The playing views as they stand now, in tree order; views made during the tick wait for the
  // next one.
  std::vector<ViewId> playing, pending{s.root};
  while (!pending.empty()) {
    ViewId id = pending.back();
    pending.pop_back();
    const View& v = *s.get(id);
    if (v.moves()) playing.push_back(id);
    pending.insert(pending.end(), v.children.rbegin(), v.children.rend());
  }
  for (ViewId id : playing) {
    const View* v = s.get(id);
    if (!v || !v->moves()) continue;  // removed or held by a script meanwhile
    // Checked above: the view is there and plays.
    (void)s.moveToState(id, v->state % v->stateCount() + 1, false);
  }
  if (s.callbackDepth == 0) s.collect();
}

std::optional<int64_t> Stage::loopTicks() const {
  const Impl& s = *impl_;
  if (s.moving == 0 || s.tearingDown) return std::nullopt;
  // Whether ticking the view only changes what it looks like: no script hears its arrivals, and
  // every state places the same children (by name and symbol), so none is made or removed.
  const auto loopsOnlyItsLook = [&s](const View& v) {
    if (v.behaviour || !v.symbol) return false;
    std::vector<std::pair<std::string_view, SymbolIndex>> placed;
    for (ViewId c : v.children) {
      const View& child = *s.get(c);
      if (child.placed) placed.emplace_back(child.name, child.symbolIndex);
    }
    for (const StateDef& state : v.symbol->states) {
      if (state.children.size() != placed.size()) return false;
      for (size_t i = 0; i < placed.size(); ++i) {
        if (state.children[i].name != placed[i].first ||
            state.children[i].symbol != placed[i].second)
          return false;
      }
    }
    return true;
  };
  constexpr int64_t kLongestLoop = int64_t{1} << 20;
  int64_t ticks = 1;
  std::vector<ViewId> pending{s.root};
  while (!pending.empty()) {
    const View& v = *s.get(pending.back());
    pending.pop_back();
    if (v.moves()) {
      if (!loopsOnlyItsLook(v)) return std::nullopt;
      ticks = std::lcm(ticks, static_cast<int64_t>(v.stateCount()));
      if (ticks > kLongestLoop) return std::nullopt;
    }
    pending.insert(pending.end(), v.children.begin(), v.children.end());
  }
  return ticks;
}

}  // namespace dressup::display

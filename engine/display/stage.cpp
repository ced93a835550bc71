/*
 * Keeps the pool of views behind a stage and the calls that make and remove them. A view is named
 * by slot and generation, and get() turns that id into a pointer or null, so other code stores ids
 * and looks them up again. Creation takes a slot, links it under its parent and records the
 * change; removal frees the slots at once but parks the behaviours in a graveyard. collect()
 * destroys those later, once no callback is running.
 */
#include "engine/display/stage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/display/stage_impl.h"

namespace dressup::display {

using detail::View;

// ---------------------------------------------------------------------------------------------
// Pool

View* Stage::Impl::get(ViewId id) {
  // An id whose slot was freed or reused fails the generation test below and gives null, as does
  // slot 0.
  if (id.slot == 0 || id.slot >= views.size()) return nullptr;
  View& v = views[id.slot];
  return v.alive && v.generation == id.generation ? &v : nullptr;
}

const View* Stage::Impl::get(ViewId id) const {
  return const_cast<Stage::Impl*>(this)->get(id);
}

ViewId Stage::Impl::allocate() {
  uint32_t slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    if (views.empty()) views.emplace_back();  // slot 0 names no view
    slot = static_cast<uint32_t>(views.size());
    views.emplace_back();
  }
  View& v = views[slot];
  v.alive = true;
  ++live;
  return {slot, v.generation};
}

// Keeps the moving count true by comparing moves() before and after, so setting the same value
// twice counts once.
void Stage::Impl::setPlaying(View& v, bool on) {
  bool before = v.moves();
  v.playing = on;
  bool after = v.moves();
  if (before != after) after ? ++moving : --moving;
}

void Stage::Impl::removeSubtree(ViewId id) {
  View* top = get(id);
  if (!top) return;
  // Only the top view needs unlinking; the views below it are reset together with the parents that
  // list them.
  if (View* parent = get(top->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  }
  std::vector<ViewId> pending{id};
  while (!pending.empty()) {
    ViewId current = pending.back();
    pending.pop_back();
    View* v = get(current);
    if (!v) continue;
    pending.insert(pending.end(), v->children.begin(), v->children.end());
    // Must come before the reset below, which would lose what moves() reads.
    if (v->moves()) --moving;
    // The destructor may call back into the stage, so it must not run in the middle of this walk.
    if (v->behaviour) graveyard.push_back(std::move(v->behaviour));
    // The generation outlives the reset so that old ids stop matching. After 4294967295 the sum
    // wraps to 0 and 1 is used instead.
    uint32_t generation = v->generation + 1;
    *v = View{};
    v->generation = generation == 0 ? 1 : generation;
    freeSlots.push_back(current.slot);
    --live;
  }
  touch(id, ViewChange::Tree);
}

void Stage::Impl::collect() {
  // A nested call leaves its work to the outer loop, which runs until the graveyard stays empty.
  if (collecting) return;
  collecting = true;
  // A behaviour's destructor is user code too and may remove views of its own.
  while (!graveyard.empty()) {
    // Emptied through a local, since a destructor that removes views adds to graveyard meanwhile.
    // The raised depth keeps such a remove() from collecting by itself.
    auto dying = std::move(graveyard);
    graveyard.clear();
    ++callbackDepth;
    dying.clear();
    --callbackDepth;
  }
  collecting = false;
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

void Stage::Impl::report(std::string_view message) const {
  if (diagnostics) diagnostics(message);
}

void Stage::Impl::reportError(std::string_view message) const {
  if (errorSink) {
    errorSink(message);
  } else {
    report(std::string("unhandled error: ") + std::string(message));
  }
}

std::string Stage::Impl::describe(ViewId id) const {
  const View* v = get(id);
  if (!v) return "a removed view";
  if (id == root) return "the root";
  std::string path;
  // Builds the path from the view upwards, putting each segment in front: "hat" inside an unnamed
  // view in slot 7 under the root gives '#7/hat'.
  for (ViewId cur = id; cur && !(cur == root);) {
    const View* a = get(cur);
    if (!a) break;
    std::string segment = a->name.empty() ? "#" + std::to_string(cur.slot) : a->name;
    path = path.empty() ? segment : segment + "/" + path;
    cur = a->parent;
  }
  return "'" + path + "'";
}

bool Stage::Impl::canHoldChildren(ViewId parent, std::string_view what) {
  const View* p = get(parent);
  if (!p) {
    report(std::string(what) + ": the parent is missing");
    return false;
  }
  if (p->button) {
    report(std::string(what) + ": " + describe(parent) + " is a button and holds no children");
    return false;
  }
  // A parent at depth kMaxTreeDepth - 1 may still take a child; one at kMaxTreeDepth may not.
  if (p->depth + 1 > detail::kMaxTreeDepth) {
    report(std::string(what) + ": the tree is too deep under " + describe(parent));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Stage

Stage::Stage() : impl_(std::make_unique<Impl>(this)) {
  impl_->root = impl_->allocate();
  impl_->get(impl_->root)->playing = true;
}

Stage::~Stage() {
  Impl& s = *impl_;
  // Set before any behaviour dies, so that a destructor asking for a new view gets an empty ref.
  // The pool still exists while collect() runs them.
  s.tearingDown = true;
  s.dragged = {};
  for (View& v : s.views) {
    if (v.behaviour) s.graveyard.push_back(std::move(v.behaviour));
  }
  s.collect();
}

ViewRef Stage::root() {
  return {this, impl_->root};
}

ViewRef Stage::createContainer(ViewRef parent, std::string name) {
  Impl& s = *impl_;
  if (s.tearingDown) return {};
  if (parent.stage() != this) {
    s.report("createContainer: the parent belongs to another stage or to none");
    return {};
  }
  if (!s.canHoldChildren(parent.id(), "createContainer")) return {};
  ViewId id = s.allocate();
  View& v = s.views[id.slot];
  // Looked up after allocate(), which may grow the pool.
  View& p = *s.get(parent.id());
  v.name = std::move(name);
  v.parent = parent.id();
  v.depth = p.depth + 1;
  v.playing = true;
  p.children.push_back(id);
  s.touch(id, ViewChange::Tree);
  return {this, id};
}

ViewRef Stage::instantiate(LibraryPtr library, SymbolIndex symbol, ViewRef parent,
                           std::string name) {
  Impl& s = *impl_;
  if (s.tearingDown) return {};
  if (!library) {
    s.report("instantiate: no library");
    return {};
  }
  if (symbol >= library->symbols.size()) {
    s.report("instantiate: symbol " + std::to_string(symbol) + " is not in the library");
    return {};
  }
  if (parent.stage() != this) {
    s.report("instantiate: the parent belongs to another stage or to none");
    return {};
  }
  if (!s.canHoldChildren(parent.id(), "instantiate")) return {};
  if (s.callbackDepth >= detail::kMaxScriptDepth) {
    s.report("instantiate: scripts nested too deeply");
    return {};
  }
  // Stays valid after the move below, because s.libraries holds one reference to each package
  // used.
  const Library* lib = library.get();
  if (std::none_of(s.libraries.begin(), s.libraries.end(),
                   [&](const LibraryPtr& l) { return l.get() == lib; })) {
    s.libraries.push_back(std::move(library));
  }
  std::vector<ViewId> created;
  ViewId id = s.build(lib, symbol, parent.id(), std::move(name), false, created);
  // Linked before any behaviour or script runs, so that user code already finds the view under its
  // parent. Scripts come last and may remove it again, in which case the returned handle is dead.
  s.get(parent.id())->children.push_back(id);
  s.touch(id, ViewChange::Tree);
  s.createBehaviours(created);
  s.runCreationScripts(created);
  if (s.callbackDepth == 0) s.collect();
  return {this, id};
}

void Stage::remove(ViewRef view) {
  Impl& s = *impl_;
  if (view.stage() != this || !s.get(view.id())) {
    s.report("remove: no such view");
    return;
  }
  if (view.id() == s.root) {
    s.report("remove: the root stays");
    return;
  }
  s.removeSubtree(view.id());
  // Inside a callback the behaviours wait, so that one removing its own view is not destroyed
  // while its code runs.
  if (s.callbackDepth == 0) s.collect();
}

void Stage::registerBehaviour(std::string className, BehaviourFactory factory) {
  if (className.empty() || !factory) {
    impl_->report("registerBehaviour: needs a class name and a factory");
    return;
  }
  // A second factory for the same class name replaces the first.
  impl_->factories[std::move(className)] = std::move(factory);
}

uint64_t Stage::revision() const {
  return impl_->revision;
}

bool Stage::changesSince(uint64_t revision, std::vector<ViewChangeRecord>& out) const {
  const Impl& s = *impl_;
  // The first test also keeps the unsigned subtraction from wrapping. At revision 300, asking from
  // 298 appends the records at 43 and 44 (299 and 300 modulo 256), while asking from 40 fails, as
  // 260 changes exceed the log. Asking from the current revision succeeds and appends nothing.
  if (revision > s.revision || s.revision - revision > kChangeLogSize) return false;
  for (uint64_t r = revision + 1; r <= s.revision; ++r)
    out.push_back(s.changeLog[r % kChangeLogSize]);
  return true;
}

void Stage::setDiagnostics(std::function<void(std::string_view)> sink) {
  impl_->diagnostics = std::move(sink);
}

void Stage::setErrorSink(std::function<void(std::string_view)> sink) {
  impl_->errorSink = std::move(sink);
}

size_t Stage::liveViewCount() const {
  // Counts the root too, so a new stage answers 1.
  return impl_->live;
}

bool Stage::anyPlaying() const {
  return impl_->moving > 0;
}

}  // namespace dressup::display

#pragma once

// Internal to engine/display: the view pool behind Stage and ViewRef. Not for use outside.

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/stage.h"

namespace dressup::display::detail {

// Scripts that re-enter themselves (a state script showing its own state, a handler emitting its
// own event) stop here instead of running the stack out.
inline constexpr int kMaxScriptDepth = 64;
// Every walk over the tree recurses; a bounded depth keeps that safe on any input.
inline constexpr int kMaxTreeDepth = 256;

struct HandlerEntry {
  std::string type;
  std::shared_ptr<const Handler> handler;  // shared so that dispatch copies cheaply
};

struct View {
  uint32_t generation = 1;
  bool alive = false;

  std::string name;
  const Library* library = nullptr;  // null for code-made containers
  const Symbol* symbol = nullptr;
  SymbolIndex symbolIndex = 0;
  bool button = false;
  // Made by a placement of the parent's state (a timeline child) rather than by code.
  bool placed = false;

  ViewId parent;
  std::vector<ViewId> children;
  int depth = 0;  // the root is 0

  Matrix matrix;
  ColorTransform color;
  bool visible = true;
  // A timeline child follows its placement from state to state until code sets the property.
  bool codeMatrix = false;
  bool codeColor = false;
  bool codeVisible = false;

  int state = 1;  // 0 for buttons
  bool playing = false;
  bool pressed = false;  // buttons: showing the press look
  bool pointerTarget = true;
  bool childrenPointerTargets = true;
  bool handCursor = false;

  std::vector<HandlerEntry> handlers;
  std::unique_ptr<Behaviour> behaviour;

  int stateCount() const {
    if (button) return 0;
    if (!symbol) return 1;
    return symbol->states.empty() ? 1 : static_cast<int>(symbol->states.size());
  }
  const StateDef* stateDef(int n) const {
    if (button || !symbol || n < 1 || n > static_cast<int>(symbol->states.size())) return nullptr;
    return &symbol->states[static_cast<size_t>(n - 1)];
  }
  // Counted by anyPlaying(): a view that plays and has somewhere to go.
  bool moves() const { return playing && stateCount() > 1; }
};

// What the view draws itself now: a state's look, or a button's rest or press look.
inline const Look* drawnLook(const View& v) {
  if (!v.symbol) return nullptr;
  const Look* look = nullptr;
  if (v.button) {
    look = v.pressed ? &v.symbol->button.press : &v.symbol->button.rest;
  } else if (const StateDef* def = v.stateDef(v.state)) {
    look = &def->look;
  }
  return look && !look->empty() ? look : nullptr;
}

// What takes the pointer: a button's hit look, else its rest look; a view's drawn look.
inline const Look* pointerLook(const View& v) {
  if (!v.button || !v.symbol) return drawnLook(v);
  const ButtonLooks& b = v.symbol->button;
  const Look& look = b.hit ? *b.hit : b.rest;
  return look.empty() ? nullptr : &look;
}

}  // namespace dressup::display::detail

namespace dressup::display {

struct Stage::Impl {
  explicit Impl(Stage* owner) : stage(owner) {}

  Stage* stage;
  std::deque<detail::View> views;  // slot 0 unused; a deque keeps views in place as it grows
  std::vector<uint32_t> freeSlots;
  ViewId root;
  size_t live = 0;
  size_t moving = 0;  // live views with moves()
  uint64_t revision = 0;
  std::array<ViewChangeRecord, kChangeLogSize> changeLog;  // the latest, at revision % size
  std::vector<LibraryPtr> libraries;  // keeps every library a view was built from alive
  std::map<std::string, BehaviourFactory, std::less<>> factories;
  std::function<void(std::string_view)> diagnostics;
  std::function<void(std::string_view)> errorSink;

  int callbackDepth = 0;
  // Behaviours of removed views wait here until no script is running, since a script may remove
  // its own view.
  std::vector<std::unique_ptr<Behaviour>> graveyard;
  bool collecting = false;
  bool tearingDown = false;

  Point pointer;
  bool pointerKnown = false;
  bool pointerDown = false;
  ViewId pressTarget;
  ViewId pressedButton;

  ViewId dragged;
  Point grabOffset;

  // Pool
  detail::View* get(ViewId id);
  const detail::View* get(ViewId id) const;
  ViewId allocate();
  void removeSubtree(ViewId id);
  void setPlaying(detail::View& v, bool on);
  void touch(ViewId id, ViewChange change) {
    changeLog[++revision % kChangeLogSize] = {id, change};
  }

  // Diagnostics and callbacks
  void report(std::string_view message) const;
  std::string describe(ViewId id) const;
  void reportError(std::string_view message) const;
  // Runs user code (scripts, handlers, timer callbacks): exceptions end that callback only and
  // go to the error sink; nesting is limited.
  template <class F>
  void runUserCode(F&& f);
  void collect();

  // Building
  bool canHoldChildren(ViewId parent, std::string_view what);
  ViewId build(const Library* library, SymbolIndex symbol, ViewId parent, std::string name,
               bool placed, std::vector<ViewId>& created);
  bool placementAllowed(const Library* library, const Placement& p, ViewId parent);
  void applyPlacement(ViewId id, const Placement& p, bool creating);
  void enterState(ViewId id, int n, std::vector<ViewId>& created);
  void createBehaviours(const std::vector<ViewId>& created);
  void runArrival(ViewId id, int state);
  void runCreationScripts(const std::vector<ViewId>& created);
  Status moveToState(ViewId id, int n, bool hold);

  // Geometry and pointer
  Matrix globalMatrix(ViewId id) const;
  std::optional<Rect> subtreeBounds(ViewId id, const Matrix& parentToSpace, bool force) const;
  ViewId rawHit(ViewId id, Point parentPoint) const;
  ViewId resolveTarget(Point p) const;
  std::vector<ViewId> bubblePath(ViewId target) const;
  void dispatch(const std::vector<ViewId>& path, std::string_view type);
  void followPointer();
  void releaseButton();
};

template <class F>
void Stage::Impl::runUserCode(F&& f) {
  if (callbackDepth >= detail::kMaxScriptDepth) {
    report("scripts nested too deeply; the innermost call was skipped");
    return;
  }
  struct Depth {
    Impl& impl;
    explicit Depth(Impl& i) : impl(i) { ++impl.callbackDepth; }
    ~Depth() {
      if (--impl.callbackDepth == 0) impl.collect();
    }
  } depth(*this);
  try {
    f();
  } catch (const std::exception& e) {
    reportError(e.what());
  } catch (...) {
    reportError("unknown error");
  }
}

}  // namespace dressup::display

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/library.h"
#include "engine/display/look.h"
#include "engine/display/serial.h"
#include "engine/display/status.h"

namespace dressup::display {

class Stage;
class ViewRef;
namespace detail {
struct View;
}

// Slot 0 is never used, so a default ViewId names no view; the generation tells a view from a
// later one that reuses its slot.
struct ViewId {
  uint32_t slot = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return slot != 0; }
  friend bool operator==(const ViewId&, const ViewId&) = default;
};

// What one change to the tree touched.
enum class ViewChange : uint8_t {
  Matrix,  // the view's own matrix
  Color,   // its own colour transform
  Look,    // the look it draws itself: its state, a button's press
  Tree,    // anything else: views made or removed, children reordered, a visibility
};
struct ViewChangeRecord {
  ViewId view;
  ViewChange change = ViewChange::Tree;
};
inline constexpr size_t kChangeLogSize = 256;

// Event types are names: the three pointer events, or any named event ("gameLoaded").
namespace events {
inline constexpr std::string_view kPress = "press";
inline constexpr std::string_view kRelease = "release";
inline constexpr std::string_view kClick = "click";
}  // namespace events

// Wiring is idempotent by (event type, handler name): a view never holds two handlers of one name
// for one event type; wiring a name it already has changes nothing.
struct Handler {
  std::string name;
  std::function<void()> fn;
};

// The code bound to an art class. Created with its view (before any script runs), destroyed
// with it.
class Behaviour {
 public:
  virtual ~Behaviour() = default;
  // Each arrival at a state: at creation (state 1), by a command (even to the current state) or by
  // playing. Runs whether the view is visible or not. A button's behaviour hears arrived(1) once,
  // at creation. A creation arrival is dropped when a parent's script has already sent the new view
  // to another state (that state's script has run instead).
  virtual void arrived(int state) = 0;
  // State of the behaviour's own that no view shows (a setting kept in a field), for a stage
  // snapshot; empty when it keeps none. restoreKept gets back what keptState gave.
  virtual std::string keptState() const { return {}; }
  virtual void restoreKept(std::string_view) {}
};

using BehaviourFactory = std::function<std::unique_ptr<Behaviour>(ViewRef self)>;

// A handle to a view. Cheap to copy, safe to keep: once the view is gone every query answers a
// neutral value (false, 0, empty, nullopt) and every command returns a failed Status or does
// nothing, reporting it to the stage's diagnostics.
class ViewRef {
 public:
  // Written out (not defaulted) so that `bounds(ViewRef space = {})` compiles inside the class.
  ViewRef() : stage_(nullptr) {}
  ViewRef(Stage* stage, ViewId id) : stage_(stage), id_(id) {}

  bool alive() const;
  explicit operator bool() const { return alive(); }
  ViewId id() const { return id_; }
  Stage* stage() const { return stage_; }
  // Ids are per stage: two handles are one view only when they also name the same stage.
  friend bool operator==(const ViewRef& a, const ViewRef& b) {
    return a.stage_ == b.stage_ && a.id_ == b.id_;
  }

  // Identity and tree
  const std::string& name() const;
  const std::string& className() const;  // empty for code-made containers and anonymous looks
  bool isButton() const;
  // The package the view was built from; the stage keeps it alive. Null for code-made containers.
  const Library* library() const;
  // The symbol of that package the view was built from; null for code-made containers.
  const Symbol* symbol() const;
  ViewRef parent() const;
  size_t childCount() const;
  ViewRef childAt(size_t index) const;  // 0 is the back
  // First child with that instance name; looked up in this parent only.
  ViewRef child(std::string_view name) const;
  // Slash path of instance names below this view; a segment "@CLASS" is the first descendant of
  // that class, depth first, back to front. Empty if any step is missing.
  ViewRef find(std::string_view path) const;

  // Geometry in the parent's coordinates. x, y are the translation of the matrix; scaleX/scaleY are
  // the lengths of its columns, and setting them keeps any rotation or skew.
  double x() const;
  double y() const;
  double scaleX() const;
  double scaleY() const;
  Matrix matrix() const;
  void setX(double x);
  void setY(double y);
  void setPosition(double x, double y);
  void setScaleX(double s);
  void setScaleY(double s);
  void setMatrix(const Matrix& m);
  Matrix globalMatrix() const;  // this view's coordinates to the root's

  bool visible() const;
  void setVisible(bool visible);
  // True when this view and all its ancestors are visible.
  bool visibleOnStage() const;

  ColorTransform colorTransform() const;
  void setColorTransform(const ColorTransform& ct);
  ColorTransform globalColorTransform() const;  // concatenated down from the root

  // States (views only; a button has none: state() and stateCount() are 0).
  int state() const;  // 1-based
  int stateCount() const;
  bool playing() const;
  // Moves to n, holds there, updates the timeline children and runs the scripts. A kept timeline
  // child keeps what code set on it (position and scale, colour, visibility, handlers); what code
  // never set follows the new state's placement, so the art can move it from state to state.
  Status showState(int n);
  void hold();  // stay at the current state; no script runs
  void play();  // from the next display tick on, move one state per tick

  // Stacking among siblings, 0 at the back.
  int index() const;
  Status setIndex(int index);

  // Pointer
  bool pointerTarget() const;
  void setPointerTarget(bool on);  // off: hits on this view go to its nearest target ancestor
  bool childrenPointerTargets() const;
  void setChildrenPointerTargets(bool on);  // off: hits anywhere in the subtree are this view's
  bool handCursor() const;
  void setHandCursor(bool on);  // buttons have it on from creation

  // Handlers and events
  Status on(std::string_view type, Handler handler);
  void off(std::string_view type, std::string_view handlerName);
  bool hasHandler(std::string_view type, std::string_view handlerName) const;
  size_t handlerCount(std::string_view type) const;
  // Runs this view's handlers for `type` (no bubbling).
  void emit(std::string_view type);

  // Drag: one at a time; the view keeps its grab offset from the pointer, without bounds.
  void startDrag();

  // What this view draws itself now (a state's look, or a button's rest or press look); null for
  // a view that draws nothing of its own.
  const Look* look() const;
  // The area that takes the pointer: a button's hit look (or rest look), else look().
  const Look* hitLook() const;

  // Box of this view and its visible descendants from their current looks, in the coordinates of
  // `space` (the root when empty). nullopt when nothing is drawn. A view's own visibility leaves
  // it out of its ancestors' boxes only: asked for its own box, a hidden view gives it as if
  // shown; hidden descendants add nothing.
  std::optional<Rect> bounds(ViewRef space = {}) const;
  // Strict overlap of the two boxes in root coordinates; false when either has no box.
  bool overlaps(ViewRef other) const;

  Behaviour* behaviour() const;

 private:
  detail::View* view() const;                          // null when dead
  detail::View* command(std::string_view what) const;  // null when dead, and reported
  Stage* stage_;
  ViewId id_;
};

// The display tree, its pointer routing, drag and playing. Single-threaded.
class Stage {
 public:
  Stage();
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // The screen's root: a code-made container at the origin, in device pixels. It stays there
  // (geometry changes on it are refused) and cannot be removed.
  ViewRef root();

  // A code-made view with one empty state, added in front of parent's children.
  ViewRef createContainer(ViewRef parent, std::string name = {});
  // Builds the symbol's whole subtree in front of parent's children, then runs the state-1
  // scripts, parents before children. Refuses a symbol index outside the library.
  ViewRef instantiate(LibraryPtr library, SymbolIndex symbol, ViewRef parent,
                      std::string name = {});
  // Removes the view and its subtree; handles to them die.
  void remove(ViewRef view);

  void registerBehaviour(std::string className, BehaviourFactory factory);

  // Pointer input in root coordinates. Press goes to the target under the point and bubbles;
  // release goes to the target under the point and bubbles; click follows a release on the same
  // target that took the press. Paths are taken before dispatch; views that die meanwhile are
  // skipped.
  void pointerDown(Point p);
  void pointerMove(Point p);
  void pointerUp(Point p);
  Point pointer() const;
  bool pointerIsDown() const;
  // Topmost pointer target under p, or an empty ref.
  ViewRef hitTarget(Point p) const;
  // Whether the view under the pointer (or an ancestor on its bubbling path) shows the hand.
  bool handCursorUnderPointer() const;

  ViewRef dragged() const;
  void stopDrag();

  // Playing: true while some live view plays and has more than one state.
  bool anyPlaying() const;
  // One display tick: every playing view (in tree order, as found at the start of the tick) moves
  // to its next state, wrapping from the last to 1, and runs that state's script.
  void tick();
  // How many ticks bring every playing view back to where it is, when ticking changes nothing but
  // looks (no arrival script, no child made or removed); nullopt otherwise, or when nothing plays.
  std::optional<int64_t> loopTicks() const;

  // Changes whenever something that shows on screen changes; the renderer and loop compare it.
  uint64_t revision() const;
  // Appends to `out` what the changes after `revision` touched, oldest first, one record per
  // change; false when the stage no longer holds them all (more than kChangeLogSize since), and
  // then only the whole tree tells. For readers that keep what they drew between frames.
  bool changesSince(uint64_t revision, std::vector<ViewChangeRecord>& out) const;

  // Refused calls and failed lookups are reported here (the runtime also returns a Status).
  void setDiagnostics(std::function<void(std::string_view)> sink);
  // An exception that escapes a script, handler or loop callback ends that one callback; its
  // message comes here (the platform's unhandled-error report) and the game goes on. Without a
  // sink it goes to the diagnostics.
  void setErrorSink(std::function<void(std::string_view)> sink);

  size_t liveViewCount() const;

  // The mutable state of every view built from a package, as text: state and playing, visibility,
  // position and scale, colour transform, stacking, pointer switches, and what behaviours keep
  // (keptState). Code-made containers are left out: the code that made them lays them out, and
  // the screen may have another size when the snapshot comes back.
  std::string snapshot() const;
  // Puts a snapshot back on a stage that runs the same game. States are shown as commands show
  // them, so that their scripts wire what they wire; the other properties are then set as saved.
  // Text that does not parse changes nothing; views of the snapshot that this stage does not
  // have are skipped and counted.
  struct Restored {
    std::string error;   // the text does not parse; nothing was changed
    size_t views = 0;    // views put back
    size_t missing = 0;  // views of the snapshot not found
    bool ok() const { return error.empty() && missing == 0; }
  };
  Restored restore(std::string_view snapshot);

  // Tells this stage from any other, even one made where a freed one was.
  uint64_t serial() const { return serial_.value(); }

 private:
  friend class ViewRef;
  friend class EventLoop;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Serial serial_;
};

}  // namespace dressup::display

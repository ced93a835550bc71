#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

using namespace fixture;

// The pointer scene, in root coordinates:
//
//  root
//  ├── back          box 100x100 at (0,0)
//  ├── panel         container at (200,0)
//  │   ├── item      box 50x50 at (10,10)           210..260 x 10..60
//  │   └── cover     box 50x50 at (30,30), no target  230..280 x 30..80, above item
//  ├── doll          container at (400,0), no target
//  │   ├── layer     box 60x60                       400..460 x 0..60
//  │   └── eyes      container at (0,80)
//  │       └── eye02 box 20x20                       400..420 x 80..100
//  ├── group         container at (0,200), children are no targets
//  │   └── part      box 50x50                       0..50 x 200..250
//  ├── veil          container at (0,200), hidden
//  │   └── sheet     box 100x100                     0..100 x 200..300
//  ├── sealed        container at (200,200), no target, children no targets
//  │   └── chip      box 40x40                       200..240 x 200..240
//  ├── rings         container at (300,400)
//  │   ├── nz        ring r 40/20, non-zero, centre (350,450)
//  │   └── eo        ring r 40/20, even-odd, centre (450,450)
//  ├── wire          line (0,0)-(100,0), width 10, at (600,100)
//  ├── ghost         box 50x50 of alpha 0 at (600,200)
//  └── zoomed        container at (600,400), scale 2
//      └── tile      box 20x20 at (5,5)              610..650 x 410..450
class PointerScene : public ::testing::Test {
 protected:
  void SetUp() override {
    LibraryBuilder b;
    box20 = b.box("", 20, 20);
    box40 = b.box("", 40, 40);
    box50 = b.box("", 50, 50);
    box60 = b.box("", 60, 60);
    box100 = b.box("", 100, 100);
    ringNz = b.view("", {state(look({ring({50, 50}, 40, 20, FillRule::NonZero)}))});
    ringEo = b.view("", {state(look({ring({150, 50}, 40, 20, FillRule::EvenOdd)}))});
    wireSym = b.view("", {state(look({line({0, 0}, {100, 0}, 10)}))});
    ghostSym = b.view("", {state(look({rect(0, 0, 50, 50, {255, 255, 255, 0})}))});
    lib = b.done();

    ViewRef root = stage.root();
    label(root, "root");
    make(box100, root, "back", 0, 0);
    ViewRef panel = container(root, "panel", 200, 0);
    make(box50, panel, "item", 10, 10);
    make(box50, panel, "cover", 30, 30).setPointerTarget(false);
    ViewRef doll = container(root, "doll", 400, 0);
    doll.setPointerTarget(false);
    make(box60, doll, "layer", 0, 0);
    ViewRef eyes = container(doll, "eyes", 0, 80);
    make(box20, eyes, "eye02", 0, 0);
    ViewRef group = container(root, "group", 0, 200);
    group.setChildrenPointerTargets(false);
    make(box50, group, "part", 0, 0);
    ViewRef veil = container(root, "veil", 0, 200);
    veil.setVisible(false);
    make(box100, veil, "sheet", 0, 0);
    ViewRef sealed = container(root, "sealed", 200, 200);
    sealed.setPointerTarget(false);
    sealed.setChildrenPointerTargets(false);
    make(box40, sealed, "chip", 0, 0);
    ViewRef rings = container(root, "rings", 300, 400);
    make(ringNz, rings, "nz", 0, 0);
    make(ringEo, rings, "eo", 0, 0);
    make(wireSym, root, "wire", 600, 100);
    make(ghostSym, root, "ghost", 600, 200);
    ViewRef zoomed = container(root, "zoomed", 600, 400);
    zoomed.setScaleX(2);
    zoomed.setScaleY(2);
    make(box20, zoomed, "tile", 5, 5);
  }

  ViewRef make(SymbolIndex symbol, ViewRef parent, const std::string& name, double x, double y) {
    ViewRef v = stage.instantiate(lib, symbol, parent, name);
    v.setPosition(x, y);
    label(v, name);
    return v;
  }
  ViewRef container(ViewRef parent, const std::string& name, double x, double y) {
    ViewRef v = stage.createContainer(parent, name);
    v.setPosition(x, y);
    label(v, name);
    return v;
  }
  // Every view logs the events that reach it as "name:type".
  void label(ViewRef v, const std::string& name) {
    labels.push_back({v, name});
    for (auto type : {events::kPress, events::kRelease, events::kClick}) {
      EXPECT_TRUE(v.on(
          type, {"log", [this, name, type] { log.push_back(name + ":" + std::string(type)); }}));
    }
  }
  std::string labelOf(ViewRef v) const {
    for (const auto& [view, name] : labels) {
      if (view == v) return name;
    }
    return v ? "?" : "";
  }
  std::vector<std::string> only(std::string_view type) const {
    std::vector<std::string> out;
    for (const auto& entry : log) {
      auto colon = entry.find(':');
      if (entry.substr(colon + 1) == type) out.push_back(entry.substr(0, colon));
    }
    return out;
  }

  Stage stage;
  LibraryPtr lib;
  SymbolIndex box20 = 0, box40 = 0, box50 = 0, box60 = 0, box100 = 0;
  SymbolIndex ringNz = 0, ringEo = 0, wireSym = 0, ghostSym = 0;
  std::vector<std::pair<ViewRef, std::string>> labels;
  std::vector<std::string> log;
};

TEST_F(PointerScene, PressGoesToTheTargetAndBubbles) {
  struct Case {
    const char* name;
    Point point;
    const char* target;
    std::vector<std::string> bubbling;
  };
  const Case cases[] = {
      {"front box", {50, 50}, "back", {"back", "root"}},
      {"nothing under the point", {150, 150}, "", {}},
      {"child of a container", {220, 20}, "item", {"item", "panel", "root"}},
      {"no target passes to its parent", {270, 70}, "panel", {"panel", "root"}},
      {"a no-target view still covers what lies beneath", {240, 40}, "panel", {"panel", "root"}},
      {"layer of a container that is no target", {410, 10}, "layer", {"layer", "doll", "root"}},
      {"inner part bubbles through its layer",
       {410, 90},
       "eye02",
       {"eye02", "eyes", "doll", "root"}},
      {"children no targets: the container takes it", {10, 210}, "group", {"group", "root"}},
      {"hidden parent hides its shown child", {75, 275}, "", {}},
      {"hidden view lets the one beneath take it", {25, 225}, "group", {"group", "root"}},
      {"no target, children no targets: passes up", {210, 210}, "root", {"root"}},
      {"non-zero ring fills its hole", {350, 450}, "nz", {"nz", "rings", "root"}},
      {"even-odd ring leaves its hole", {450, 450}, "", {}},
      {"even-odd ring body", {480, 450}, "eo", {"eo", "rings", "root"}},
      {"stroke within half its width", {650, 104.5}, "wire", {"wire", "root"}},
      {"stroke beyond half its width", {650, 105.5}, "", {}},
      {"stroke past its end", {706, 100}, "", {}},
      {"fill of alpha 0 takes it", {625, 225}, "ghost", {"ghost", "root"}},
      {"scaled container maps the point", {645, 445}, "tile", {"tile", "zoomed", "root"}},
      {"outside the scaled tile", {655, 445}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    EXPECT_EQ(labelOf(stage.hitTarget(c.point)), c.target);
    stage.pointerDown(c.point);
    EXPECT_EQ(only(events::kPress), c.bubbling);
    stage.pointerUp(c.point);
    EXPECT_EQ(only(events::kRelease), c.bubbling);
    EXPECT_EQ(only(events::kClick), c.bubbling);
  }
}

TEST_F(PointerScene, ReleaseOnAnotherObjectIsOnlyThatObjectsRelease) {
  stage.pointerDown({220, 20});  // item
  log.clear();
  stage.pointerUp({50, 50});  // back
  EXPECT_EQ(log, (std::vector<std::string>{"back:release", "root:release"}));
}

TEST_F(PointerScene, ClickNeedsTheSameLiveTarget) {
  // A press handler that replaces the item: the release lands on a new object, no click.
  ViewRef panel = stage.root().child("panel");
  ViewRef item = panel.child("item");
  EXPECT_TRUE(item.on(events::kPress, {"replace", [&] {
                                         stage.remove(item);
                                         ViewRef fresh =
                                             stage.instantiate(lib, box50, panel, "item");
                                         fresh.setPosition(10, 10);
                                         EXPECT_TRUE(fresh.setIndex(0));
                                       }}));
  stage.pointerDown({220, 20});
  log.clear();
  stage.pointerUp({220, 20});
  EXPECT_EQ(only(events::kRelease), (std::vector<std::string>{"panel", "root"}));
  EXPECT_TRUE(only(events::kClick).empty());

  // A release that never had a press makes no click either.
  log.clear();
  stage.pointerUp({50, 50});
  EXPECT_EQ(only(events::kRelease), (std::vector<std::string>{"back", "root"}));
  EXPECT_TRUE(only(events::kClick).empty());
}

TEST_F(PointerScene, HandlersMayRemoveViewsDuringDispatch) {
  ViewRef panel = stage.root().child("panel");
  ViewRef item = panel.child("item");
  int second = 0;
  EXPECT_TRUE(item.on(events::kPress, {"remove self", [&] { stage.remove(item); }}));
  EXPECT_TRUE(item.on(events::kPress, {"after", [&] { ++second; }}));
  stage.pointerDown({220, 20});
  EXPECT_FALSE(item.alive());
  EXPECT_EQ(second, 0);  // its view is gone: the rest of its handlers are skipped
  EXPECT_EQ(only(events::kPress), (std::vector<std::string>{"item", "panel", "root"}));

  // Removing an ancestor mid-dispatch skips it and keeps going above it.
  ViewRef layer = stage.root().find("doll/layer");
  EXPECT_TRUE(
      layer.on(events::kPress, {"remove doll", [&] { stage.remove(stage.root().child("doll")); }}));
  log.clear();
  stage.pointerDown({410, 10});
  EXPECT_EQ(only(events::kPress), (std::vector<std::string>{"layer", "root"}));
  EXPECT_FALSE(layer.alive());
  stage.pointerUp({410, 10});
}

TEST_F(PointerScene, DispatchRunsTheHandlersWiredBeforeIt) {
  ViewRef back = stage.root().child("back");
  int late = 0;
  EXPECT_TRUE(
      back.on(events::kPress, {"wire", [&] {
                                 EXPECT_TRUE(back.on(events::kPress, {"late", [&] { ++late; }}));
                                 back.off(events::kPress, "log");
                               }}));
  stage.pointerDown({50, 50});
  EXPECT_EQ(late, 0);
  EXPECT_EQ(only(events::kPress), (std::vector<std::string>{"back", "root"}));
  stage.pointerUp({50, 50});
  stage.pointerDown({50, 50});
  EXPECT_EQ(late, 1);
}

TEST_F(PointerScene, NamedEventsReachOnlyTheEmitter) {
  ViewRef panel = stage.root().child("panel");
  ViewRef item = panel.child("item");
  std::vector<std::string> heard;
  EXPECT_TRUE(item.on("gameLoaded", {"item", [&] { heard.push_back("item"); }}));
  EXPECT_TRUE(panel.on("gameLoaded", {"panel", [&] { heard.push_back("panel"); }}));
  item.emit("gameLoaded");
  EXPECT_EQ(heard, (std::vector<std::string>{"item"}));
  item.emit("other");
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(PointerScene, HandCursorFollowsTheTargetAndItsPath) {
  stage.root().child("panel").setHandCursor(true);
  stage.pointerMove({220, 20});  // item, inside panel
  EXPECT_TRUE(stage.handCursorUnderPointer());
  stage.pointerMove({50, 50});
  EXPECT_FALSE(stage.handCursorUnderPointer());
  stage.pointerMove({150, 150});
  EXPECT_FALSE(stage.handCursorUnderPointer());
}

TEST(Buttons, ShowTheirPressLookWhileThePressIsHeld) {
  LibraryBuilder b;
  Look rest = look({rect(0, 0, 40, 20)});
  Look press = look({rect(0, 2, 40, 22)});
  SymbolIndex plain = b.button("", rest, press);
  SymbolIndex hitOnly = b.button("", rest, press, look({rect(100, 0, 120, 20)}));
  auto lib = b.done();
  Stage stage;
  ViewRef button = stage.instantiate(lib, plain, stage.root(), "button");
  ViewRef other = stage.instantiate(lib, hitOnly, stage.root(), "other");
  EXPECT_TRUE(button.handCursor());
  EXPECT_EQ(button.state(), 0);
  EXPECT_EQ(button.stateCount(), 0);
  EXPECT_FALSE(button.playing());

  const Look* restLook = button.look();
  uint64_t before = stage.revision();
  stage.pointerDown({10, 10});
  EXPECT_NE(button.look(), restLook);
  EXPECT_EQ(button.look()->bounds, (Rect{0, 2, 40, 22}));
  EXPECT_GT(stage.revision(), before);
  stage.pointerMove({300, 300});
  EXPECT_NE(button.look(), restLook);  // still held, wherever the pointer went
  stage.pointerUp({300, 300});
  EXPECT_EQ(button.look(), restLook);

  // The hit look, not the drawn one, takes the pointer.
  EXPECT_EQ(stage.hitTarget({110, 10}), other);
  EXPECT_EQ(stage.hitTarget({10, 10}), button);
  stage.pointerMove({110, 10});
  EXPECT_TRUE(stage.handCursorUnderPointer());
}

TEST(Drag, KeepsTheGrabOffsetInTheParentsCoordinates) {
  LibraryBuilder b;
  SymbolIndex box = b.box("", 20, 20);
  auto lib = b.done();
  Stage stage;
  ViewRef flat = stage.instantiate(lib, box, stage.root(), "flat");
  flat.setPosition(10, 10);
  ViewRef scaled = stage.createContainer(stage.root(), "scaled");
  scaled.setPosition(100, 0);
  scaled.setScaleX(2);
  scaled.setScaleY(2);
  ViewRef inner = stage.instantiate(lib, box, scaled, "inner");
  inner.setPosition(10, 10);  // 120..160 x 20..60 on the stage

  EXPECT_TRUE(flat.on(events::kPress, {"drag", [&] { flat.startDrag(); }}));
  stage.pointerDown({15, 18});
  EXPECT_EQ(stage.dragged(), flat);
  stage.pointerMove({100, 100});
  EXPECT_EQ(flat.x(), 95);
  EXPECT_EQ(flat.y(), 92);

  // Under a scale of 2 the offset is kept in the parent's units: press at (124,30) is (12,15)
  // there, two and five units from the view's origin.
  stage.pointerMove({124, 30});
  inner.startDrag();  // ends the first drag; that view stays put
  EXPECT_EQ(flat.x(), 119);
  stage.pointerMove({200, 100});
  EXPECT_EQ(inner.x(), 48);
  EXPECT_EQ(inner.y(), 45);
  EXPECT_EQ(flat.x(), 119);

  stage.pointerUp({200, 100});
  EXPECT_EQ(stage.dragged(), inner);  // a release alone does not end a drag
  stage.stopDrag();
  stage.pointerMove({300, 300});
  EXPECT_EQ(inner.x(), 48);
  EXPECT_FALSE(stage.dragged());

  // A dragged view that goes away ends the drag.
  inner.startDrag();
  stage.remove(inner);
  stage.pointerMove({10, 10});
  EXPECT_FALSE(stage.dragged());
}

}  // namespace
}  // namespace dressup::display

// A press and a release on a wardrobe item in a tree the size of the game (about 1,000 views),
// the release running a drop: stop the drag, restack, test against the 22-layer doll, dress a
// layer and tint it, send the item's 30 siblings home. Reports the median as a share of a 60 Hz
// frame (counter frame_pct).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

// Times a whole drag-and-drop gesture on a synthetic scene and reports its median against a 60 Hz
// frame, held here in nanoseconds. buildLibrary makes the symbols, setUp instantiates them on a
// stage and puts press and release handlers on the 30 tops, and the benchmark feeds pointer events
// that reach those handlers through the stage. The handlers work on the same Scene the benchmark
// reads, so the outcome of the drops can be checked before the counters are set.
constexpr double kFrameNs = 16.7e6;

Shape box(double x0, double y0, double x1, double y1) {
  Shape s;
  s.path.verbs = {PathVerb::Move, PathVerb::Line, PathVerb::Line, PathVerb::Line, PathVerb::Close};
  s.path.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  s.fill.kind = PaintKind::Solid;
  s.fill.color = {180, 120, 200, 255};
  Stroke outline;
  outline.paint.kind = PaintKind::Solid;
  outline.width = 2;
  s.stroke = outline;
  s.flatten();
  return s;
}

// The library's names and setUp's lookups both come from here, so they agree: 7 gives "07", while
// 120 keeps its three digits.
std::string twoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// Entry n of items, home and index belongs to the same top, with tops01 at n = 0. The release
// handlers keep a reference to the Scene, so it must stay at one address while the stage can still
// call them.
struct Scene {
  Stage stage;
  ViewRef panel, doll, tops;
  std::vector<ViewRef> items;
  std::vector<Point> home;
  std::vector<int> index;
};

// The library: a wardrobe panel of 12 groups (290 members, items with four parts each), a doll of
// 22 layers with 100 states, a backdrop, and a few bars of buttons.
LibraryPtr buildLibrary() {
  auto lib = std::make_shared<Library>();
  // Symbols name each other by index, so a child has to be added before the parent that places it;
  // the root therefore comes last.
  auto add = [&](Symbol s) {
    lib->symbols.push_back(std::move(s));
    return static_cast<SymbolIndex>(lib->symbols.size() - 1);
  };
  auto view = [&](std::string cls, std::vector<StateDef> states) {
    Symbol s;
    s.className = std::move(cls);
    s.states = std::move(states);
    return add(std::move(s));
  };
  SymbolIndex part = view("", {{fixture::look({box(0, 0, 12, 12)}), {}}});
  // An item is five views, itself and its four parts, so the 158 items alone make 790 views.
  SymbolIndex item =
      view("", {{fixture::look({box(0, 0, 44, 44)}),
                 {fixture::place("", part, 4, 4), fixture::place("", part, 20, 4),
                  fixture::place("", part, 4, 24), fixture::place("", part, 24, 24)}}});
  Symbol button;
  button.kind = SymbolKind::Button;
  button.button.rest = fixture::look({box(0, 0, 30, 30)});
  button.button.press = fixture::look({box(0, 2, 30, 32)});
  SymbolIndex swatch = add(button);

  std::vector<StateDef> layerStates;
  // The remainders make neighbouring states differ in shape: n = 2 gives a box from y 2 to 202, n
  // = 3 one from 3 to 203. The last state, n = 100, draws nothing.
  for (int n = 1; n <= 100; ++n) {
    layerStates.push_back(
        {n == 100 ? Look{} : fixture::look({box(0, n % 7, 120, 200 + n % 5)}), {}});
  }
  SymbolIndex layer = view("", layerStates);
  SymbolIndex small = view("", {{fixture::look({box(0, 0, 10, 10)}), {}}});
  SymbolIndex eyes =
      view("", {{{},
                 {fixture::place("eye01", small, 0, 0), fixture::place("eye02", small, 30, 0),
                  fixture::place("eyeshadow01", small, 0, -8),
                  fixture::place("eyeshadow02", small, 30, -8)}}});
  StateDef dollState;
  for (const char* name :
       {"bang",    "bang_hl", "body",    "bottoms",  "extra01", "extra02", "extra03",
        "extra04", "extra05", "extra06", "eyebrows", "hair",    "hair_hl", "head",
        "hit",     "lips",    "nose",    "shoes",    "socks",   "teeth",   "tops"}) {
    // These 21 names share one layer symbol, and the eyes make the 22nd layer. The offset of -60
    // centres the 120-wide box on the doll's origin.
    dollState.children.push_back(fixture::place(name, layer, -60, 0));
  }
  dollState.children.push_back(fixture::place("eyes", eyes, -20, 60));
  SymbolIndex doll = view("body_mc_3", {dollState});
  SymbolIndex scenario = view("scenario_1", {{{}, {fixture::place("body", doll, 225, 120)}}});

  // Groups: 158 items in eight categories plus swatches, 290 members with the tabs.
  StateDef panelState;
  const std::pair<const char*, int> categories[] = {{"bang", 6},     {"hair", 6},   {"tops", 30},
                                                    {"bottoms", 30}, {"dress", 30}, {"shoes", 30},
                                                    {"socks", 20},   {"extra", 6}};
  for (const auto& [word, count] : categories) {
    for (int n = 1; n <= count; ++n) {
      // Six columns, 56 apart, with every group starting at the same corner. For tops07, n - 1 is
      // 6, so it lands in column 0 of row 1, at (450, 176).
      panelState.children.push_back(fixture::place(word + twoDigits(n), item,
                                                   450 + (n - 1) % 6 * 56, 120 + (n - 1) / 6 * 56));
    }
  }
  for (int n = 1; n <= 120; ++n) {
    panelState.children.push_back(fixture::place("swatch" + twoDigits(n), swatch,
                                                 450 + (n - 1) % 8 * 40, 120 + (n - 1) / 8 * 40));
  }
  for (int n = 1; n <= 12; ++n) {
    panelState.children.push_back(
        fixture::place("tab" + twoDigits(n), swatch, 440 + (n - 1) * 30, 70));
  }
  SymbolIndex panel = view("main_menu_88", {panelState});
  SymbolIndex bar = view("", {{{},
                               {fixture::place("shuffle_bt", swatch, 10, 200),
                                fixture::place("reset_bt", swatch, 10, 240),
                                fixture::place("done_bt", swatch, 10, 280)}},
                              {{}, {}}});
  SymbolIndex backdrop = view("", {{fixture::look({box(0, 0, 800, 600)}), {}}});
  StateDef rootState;
  rootState.children = {
      fixture::place("intro_screen", backdrop, 0, 0), fixture::place("scenario", scenario, 0, 0),
      fixture::place("other_menu", bar, 0, 0), fixture::place("save_menu", bar, 700, 0),
      fixture::place("main_menu", panel, 0, 0)};
  lib->root = view("StageRoot", {rootState});
  return lib;
}

void setUp(Scene& s, const LibraryPtr& lib) {
  ViewRef root = s.stage.instantiate(lib, lib->root, s.stage.root(), "stage");
  s.panel = root.child("main_menu");
  s.doll = root.find("scenario/body");
  s.tops = s.doll.child("tops");
  // The release handler finds the doll by testing for overlap, so the doll need not be a pointer
  // target.
  s.doll.setPointerTarget(false);
  // Only the tops group shows, as while dressing with that tab open.
  for (size_t i = 0; i < s.panel.childCount(); ++i) {
    ViewRef member = s.panel.childAt(i);
    const std::string& name = member.name();
    // rfind from position 0 matches only at the start of a name: tops07 and tab03 stay visible,
    // swatch01 is hidden.
    member.setVisible(name.rfind("tops", 0) == 0 || name.rfind("tab", 0) == 0);
  }
  for (int n = 1; n <= 30; ++n) {
    ViewRef item = s.panel.child("tops" + twoDigits(n));
    s.items.push_back(item);
    // Position and index are read before any drag, since the release handler restores the items
    // from them.
    s.home.push_back({item.x(), item.y()});
    s.index.push_back(item.index());
  }
  // The handlers use n from 0, while the names count from 1. The press handler copies its captured
  // item because a lambda's captures are const and startDrag is called on a fresh ViewRef.
  for (int n = 0; n < 30; ++n) {
    ViewRef item = s.items[static_cast<size_t>(n)];
    item.setHandCursor(true);
    (void)item.on(events::kPress,
                  {"arrastartops" + twoDigits(n + 1), [item] { ViewRef(item).startDrag(); }});
    (void)item.on(events::kRelease, {"parartops" + twoDigits(n + 1), [&s, n] {
                                       ViewRef item = s.items[static_cast<size_t>(n)];
                                       s.stage.stopDrag();
                                       (void)item.setIndex(s.index[static_cast<size_t>(n)]);
                                       // This test must come before the items go home, as it needs
                                       // the place where the item was dropped.
                                       if (item.overlaps(s.doll)) {
                                         (void)s.tops.showState(n / 5 + 1);
                                         // The transform is read, changed in three fields and
                                         // written back, so its other fields keep their values.
                                         ColorTransform ct = s.tops.colorTransform();
                                         ct.ro = 100;
                                         ct.go = 0;
                                         ct.bo = 0;
                                         s.tops.setColorTransform(ct);
                                       }
                                       // All 30 tops are sent back, the dropped one included,
                                       // whether or not it met the doll.
                                       for (size_t k = 0; k < s.items.size(); ++k) {
                                         s.items[k].setPosition(s.home[k].x, s.home[k].y);
                                       }
                                     }});
  }
}

void BM_PressAndDropOnTheDoll(benchmark::State& state) {
  // The benchmark library may call this function several times with different iteration counts;
  // the symbols are built once, while each call gets a fresh Scene.
  static const LibraryPtr lib = buildLibrary();
  Scene s;
  setUp(s, lib);
  // Index 6 makes the release handler show state 6 / 5 + 1 = 2, the one checked after the loop.
  ViewRef item = s.items[6];  // tops07
  // The point is (470, 196), inside the item's 44-wide box but in the gap between its four parts.
  Point grab{item.x() + 20, item.y() + 20};
  // The doll's layers span x 165 to 285 and y from about 120 to 320, so this point lies over them.
  Point overDoll{230, 300};
  std::vector<double> samples;
  samples.reserve(1 << 16);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    s.stage.pointerDown(grab);
    s.stage.pointerMove(overDoll);
    s.stage.pointerUp(overDoll);
    auto end = std::chrono::steady_clock::now();
    // Each gesture is timed by itself because a median needs the single samples; storing one falls
    // outside the measured span.
    samples.push_back(std::chrono::duration<double, std::nano>(end - start).count());
  }
  // A gesture that missed the item or the doll would still yield a time, so a wrong end state
  // reports an error instead of counters.
  if (s.tops.state() != 2 || s.items[6].x() != s.home[6].x) {
    state.SkipWithError("the drop did not dress the doll and send the item home");
    return;
  }
  // Only the middle element has to be in its sorted place, so no full sort is done. With an even
  // count this is the upper of the two middle samples.
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  double median = samples[samples.size() / 2];
  state.counters["views"] = static_cast<double>(s.stage.liveViewCount());
  state.counters["median_us"] = median / 1e3;
  // A median of 167,000 ns, for example, comes out as 1 percent.
  state.counters["frame_pct"] = median / kFrameNs * 100;
}
BENCHMARK(BM_PressAndDropOnTheDoll);

}  // namespace
}  // namespace dressup::display

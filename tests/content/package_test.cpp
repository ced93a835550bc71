/*
 * Checks how parsePackage turns sealed bytes into a display library or a reason for refusing them.
 * Tests build the fixture package as an editable object, change it, pack it and then inspect the
 * library or search the error text. Packages that are packed correctly but hold wrong content are
 * rows of one table, each run as a test of its own. Damage is tried on the packed bytes instead:
 * with the old seal the checksum has to catch it, and with a new seal the checks behind the
 * checksum have to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "engine/content/checksum.h"
#include "engine/content/loader.h"
#include "engine/display/stage.h"
#include "tests/content/fixture.h"

namespace dressup::content {
namespace {

namespace fx = fixture;
namespace pkg = dressup::pkg;
using display::Rect;

// Packing seals the package after its edits, so the checksum fits and a refusal comes from the
// checks on its content.
LoadResult parse(const pkg::PackageT& package) {
  return parsePackage(fx::pack(package));
}

TEST(ParsePackage, ConvertsTheFixtureScene) {
  const LoadResult result = parse(fx::scenePackage());
  ASSERT_TRUE(result) << result.error;
  const display::Library& library = *result.library;
  EXPECT_EQ(library.frameRate, 30);
  EXPECT_EQ(library.stageWidth, 800);
  EXPECT_EQ(library.stageHeight, 600);
  EXPECT_EQ(library.root, fx::kScene);

  const auto& doll = library.symbols[fx::kDoll];
  EXPECT_EQ(doll.className, "Doll");
  ASSERT_EQ(doll.states.size(), 3u);
  EXPECT_TRUE(doll.states[2].look.empty());
  // A look without shapes has no bounds at all, which differs from an empty rectangle at the
  // origin.
  EXPECT_FALSE(doll.states[2].look.bounds);
  EXPECT_TRUE(doll.states[2].children.empty());
  ASSERT_EQ(doll.states[1].look.shapes.size(), 1u);
  EXPECT_FALSE(doll.states[1].look.shapes[0].contours.empty()) << "shapes are flattened";
  ASSERT_TRUE(doll.states[1].look.shapes[0].stroke);
  EXPECT_EQ(doll.states[1].look.shapes[0].stroke->width, 2.5);

  // Placements keep name, symbol, matrix, colour transform and visibility.
  const auto& eyes = library.symbols[fx::kEyes].states[0];
  ASSERT_EQ(eyes.children.size(), 2u);
  // The second placement in Eyes is the one that departs from the defaults in position, visibility
  // and colour, so a field dropped on the way shows here.
  const display::Placement& eye02 = eyes.children[1];
  EXPECT_EQ(eye02.name, "eye02");
  EXPECT_EQ(eye02.symbol, fx::kEye);
  EXPECT_EQ(eye02.matrix, display::Matrix::translate(15, 10));
  EXPECT_FALSE(eye02.visible);
  EXPECT_EQ(eye02.color.am, 0.5);
  EXPECT_EQ(eye02.color.ro, 125);
  EXPECT_EQ(eye02.color.go, 150);
  EXPECT_TRUE(eyes.children[0].visible);
  EXPECT_TRUE(eyes.children[0].color.isIdentity());
  EXPECT_EQ(eyes.look.bounds, (Rect{-30, 0, 30, 20}));

  const auto& ok = library.symbols[fx::kOkButton];
  EXPECT_EQ(ok.kind, display::SymbolKind::Button);
  // A button keeps its looks apart from states, so code that walks the states finds nothing in it.
  EXPECT_TRUE(ok.states.empty());
  // Bounds read left, top, right, bottom. The 80 x 44 box moves down by 2 when pressed, to 2 and
  // 46, and the hit box reaches 4 further on each side.
  EXPECT_EQ(ok.button.rest.bounds, (Rect{0, 0, 80, 44}));
  EXPECT_EQ(ok.button.press.bounds, (Rect{0, 2, 80, 46}));
  ASSERT_TRUE(ok.button.hit);
  EXPECT_EQ(ok.button.hit->bounds, (Rect{-4, -4, 84, 48}));
  EXPECT_EQ(ok.button.rest.shapes[0].fill.color, (display::Rgba{0xff, 0x80, 0xa0, 0xff}));

  EXPECT_EQ(library.sounds.at("TitleMusic"), (std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 2}));
  EXPECT_EQ(library.bytes.at("hulk_content"), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

// Scene state 1 is [backdrop] doll [frame] ok [star] [spark]: the backdrop stays the state's own
// look, each later run of shapes becomes one anonymous child at its place among the placements.
TEST(ParsePackage, LiftsShapesAbovePlacementsIntoAnonymousChildren) {
  const LoadResult result = parse(fx::scenePackage());
  ASSERT_TRUE(result) << result.error;
  const display::Library& library = *result.library;
  // Two runs of shapes lie above a placement in the fixture, [frame] and [star] [spark], and each
  // adds one symbol behind the packaged ones. The indices of the packaged symbols do not move.
  ASSERT_EQ(library.symbols.size(), fx::kSymbolCount + 2u);

  const auto& state = library.symbols[fx::kScene].states[0];
  EXPECT_EQ(state.look.shapes.size(), 1u);
  EXPECT_EQ(state.look.bounds, (Rect{0, 0, 800, 600}));
  ASSERT_EQ(state.children.size(), 4u);
  EXPECT_EQ(state.children[0].name, "doll");
  EXPECT_EQ(state.children[2].name, "ok");
  // The lifted runs sit at 1 and 3, between and after the named placements.
  for (size_t i : {1u, 3u}) {
    const display::Placement& lifted = state.children[i];
    EXPECT_EQ(lifted.name, "");
    // The shapes are already in the coordinates of the state they came from, so any other matrix
    // would move them.
    EXPECT_EQ(lifted.matrix, display::Matrix{});
    EXPECT_TRUE(lifted.visible);
    const auto& symbol = library.symbols.at(lifted.symbol);
    EXPECT_EQ(symbol.className, "");
    EXPECT_EQ(symbol.kind, display::SymbolKind::View);
    ASSERT_EQ(symbol.states.size(), 1u);
    EXPECT_TRUE(symbol.states[0].children.empty());
  }
  const auto& frame = library.symbols[state.children[1].symbol].states[0].look;
  EXPECT_EQ(frame.shapes.size(), 1u);
  EXPECT_EQ(frame.bounds, (Rect{0, 0, 800, 20}));
  const auto& starAndSpark = library.symbols[state.children[3].symbol].states[0].look;
  EXPECT_EQ(starAndSpark.shapes.size(), 2u) << "consecutive shapes stay together";
  ASSERT_TRUE(starAndSpark.bounds);
  // Bounds include the stroke, which reaches 1.25 beyond the outline: 580 - 1.25 = 578.75. The
  // tolerance leaves room for curves turned into line segments.
  EXPECT_NEAR(starAndSpark.bounds->x0, 580 - 1.25, 0.5);  // the star's left, with its stroke

  // The tree built from it keeps that stacking.
  display::Stage stage;
  display::ViewRef root = stage.instantiate(result.library, library.root, stage.root());
  ASSERT_TRUE(root);
  // Lifted shapes are views like the others and take up child indices, so ok is child 2 and not
  // child 1. Code that wants a given child is better served by its name, as in the find below.
  ASSERT_EQ(root.childCount(), 4u);
  EXPECT_EQ(root.childAt(0).name(), "doll");
  EXPECT_EQ(root.childAt(1).bounds(), (Rect{0, 0, 800, 20}));
  EXPECT_EQ(root.childAt(2).name(), "ok");
  EXPECT_TRUE(root.childAt(2).isButton());
  EXPECT_EQ(root.find("doll/eyes/eye02").colorTransform().ro, 125);
}

// A frame drawn behind every item of a group is a look of each item's symbol: looks that draw the
// same share their serial, so that a renderer keeps one raster for them.
TEST(ParsePackage, LooksThatDrawTheSameShareASerial) {
  pkg::PackageT package = fx::scenePackage();
  const auto first = static_cast<uint32_t>(package.symbols.size());
  // Two equal fills and a third that differs by one step of blue, the smallest change of colour
  // that must give another serial.
  for (uint32_t fill : {0x336699ffu, 0x336699ffu, 0x336698ffu}) {
    auto item = fx::view("Item", 1);
    item->states[0]->items.push_back(fx::shapeItem(fx::rect(0, 0, 40, 30, fill)));
    package.symbols.push_back(std::move(item));
  }
  const LoadResult result = parse(package);
  ASSERT_TRUE(result) << result.error;
  const auto serialOf = [&](uint32_t symbol) {
    return result.library->symbols[symbol].states[0].look.serial.value();
  };
  EXPECT_EQ(serialOf(first), serialOf(first + 1));
  EXPECT_NE(serialOf(first), serialOf(first + 2)) << "another colour is another look";
  EXPECT_NE(serialOf(fx::kEye), serialOf(fx::kEyes));
  const auto& ok = result.library->symbols[fx::kOkButton].button;
  EXPECT_NE(ok.rest.serial.value(), ok.press.serial.value()) << "the press look lies lower";
}

struct BadPackage {
  const char* name;
  // Gets a freshly built fixture package for each row, so the edits of one row never reach
  // another.
  std::function<void(pkg::PackageT&)> spoil;
  const char* reason;  // a part of the expected error
};

// Names the case in test listings, in place of its raw bytes.
void PrintTo(const BadPackage& bad, std::ostream* out) {
  *out << bad.name;
}

// Runs only through the INSTANTIATE_TEST_SUITE_P further down, which supplies the rows of
// kBadPackages.
class RefusesBadPackage : public ::testing::TestWithParam<BadPackage> {};

TEST_P(RefusesBadPackage, WithItsReason) {
  pkg::PackageT package = fx::scenePackage();
  GetParam().spoil(package);
  const LoadResult result = parse(package);
  EXPECT_FALSE(result);
  // A refusal must not leave a half-built library behind.
  EXPECT_EQ(result.library, nullptr);
  EXPECT_NE(result.error.find(GetParam().reason), std::string::npos) << result.error;
}

// State and item count from 1, as in the error messages, while the symbol is an index from 0. The
// item must hold a placement, as its pointer is followed unchecked.
pkg::PlacementT& placementOf(pkg::PackageT& p, uint32_t symbol, int state, int item) {
  return *p.symbols[symbol]->states[state - 1]->items[item - 1]->placement;
}
// Counts like placementOf; the item must hold a shape.
pkg::ShapeT& shapeOf(pkg::PackageT& p, uint32_t symbol, int state, int item) {
  return *p.symbols[symbol]->states[state - 1]->items[item - 1]->shape;
}
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A chain of `length` symbols after the fixture's, each placing the next `fanOut` times, with a
// shape above each placement when `shapesAbove`.
void appendChain(pkg::PackageT& p, int length, int fanOut, bool shapesAbove = false) {
  // Taken before anything is appended: symbol i of the chain gets index first + i, so it can place
  // first + i + 1 before that symbol exists.
  const auto first = static_cast<uint32_t>(p.symbols.size());
  for (int i = 0; i < length; ++i) {
    auto symbol = fx::view("chain" + std::to_string(i), 1);
    // The last symbol places nothing, which ends the chain without a cycle.
    if (i + 1 < length) {
      // Views multiply with each level while symbols do not: at a fan-out of 2, 24 symbols unfold
      // into 2^24 - 1 = 16777215 views.
      for (int k = 0; k < fanOut; ++k) {
        symbol->states[0]->items.push_back(
            fx::placementItem("c" + std::to_string(k), first + i + 1));
        // Each shape follows its own placement, so no two are consecutive and every one is lifted
        // into a child of its own.
        if (shapesAbove) symbol->states[0]->items.push_back(fx::shapeItem(fx::rect(0, 0, 1, 1, 0)));
      }
    }
    p.symbols.push_back(std::move(symbol));
  }
  // Hangs the chain below Eye, which the root reaches through Doll and Eyes. Eyes places Eye
  // twice, so a tree holds the chain twice.
  p.symbols[fx::kEye]->states[0]->items.push_back(fx::placementItem("chain", first));
}

// Each row makes one kind of fault and names a part of the error it must cause. Where a reason
// gives a place, symbols count from 0 and states, items, verbs and points from 1, so the wording
// also pins down which element is blamed.
const BadPackage kBadPackages[] = {
    {"MissingSymbol", [](auto& p) { placementOf(p, fx::kScene, 1, 2).symbol = 999; },
     "symbol 0 (Scene) state 1 item 2: placement names symbol 999, there are 5"},
    {"Cycle",
     [](auto& p) {
       // Doll places Eyes and Eyes places Eye, so placing Doll in Eye closes the ring.
       p.symbols[fx::kEye]->states[0]->items.push_back(fx::placementItem("x", fx::kDoll));
     },
     "placements form a cycle: symbol 1 (Doll) -> symbol 2 (Eyes) -> symbol 3 (Eye) -> symbol 1 "
     "(Doll)"},
    {"SelfPlacement",
     [](auto& p) {
       p.symbols[fx::kEye]->states[0]->items.push_back(fx::placementItem("x", fx::kEye));
     },
     "cycle: symbol 3 (Eye) -> symbol 3 (Eye)"},
    {"ViewWithoutStates", [](auto& p) { p.symbols[fx::kEye]->states.clear(); },
     "symbol 3 (Eye): a view needs at least one state"},
    {"ButtonWithoutPress", [](auto& p) { p.symbols[fx::kOkButton]->press.reset(); },
     "symbol 4 (OkButton): a button needs a rest and a press look"},
    {"ButtonLookWithPlacement",
     [](auto& p) {
       // The rest look already holds its box, so the placement becomes item 2, the one the reason
       // names.
       p.symbols[fx::kOkButton]->rest->items.push_back(fx::placementItem("x", fx::kEye));
     },
     "symbol 4 (OkButton) rest look item 2: a button look holds shapes only"},
    {"ButtonWithStates",
     [](auto& p) { p.symbols[fx::kOkButton]->states.push_back(std::make_unique<pkg::StateT>()); },
     "a button has looks, not states"},
    {"TooFewPoints", [](auto& p) { shapeOf(p, fx::kScene, 1, 1).points.pop_back(); },
     "symbol 0 (Scene) state 1 item 1: the path's verbs need 4 points, it has 3"},
    {"TooManyPoints",
     [](auto& p) {
       // One point more than the verbs use is refused as well as one too few.
       shapeOf(p, fx::kScene, 1, 1).points.push_back({1, 1});
     },
     "the path's verbs need 4 points, it has 5"},
    {"PathWithoutMove", [](auto& p) { shapeOf(p, fx::kScene, 1, 1).verbs[0] = pkg::Verb::Line; },
     "the path does not start with a move"},
    {"UnknownVerb",
     [](auto& p) { shapeOf(p, fx::kScene, 1, 1).verbs[1] = static_cast<pkg::Verb>(9); },
     "path verb 2 is unknown (9)"},
    {"NaNPoint", [](auto& p) { shapeOf(p, fx::kScene, 1, 1).points[2] = pkg::Vec2(800, kNaN); },
     "path point 3 is not finite"},
    {"HugePoint", [](auto& p) { shapeOf(p, fx::kScene, 1, 1).points[0] = pkg::Vec2(1e30f, 0); },
     "path point 1 is not finite or too large"},
    {"InfiniteMatrix",
     [](auto& p) {
       placementOf(p, fx::kScene, 1, 2).matrix = std::make_unique<pkg::Affine>(kInf, 0, 0, 1, 0, 0);
     },
     "item 2: the placement's matrix holds a number that is not finite"},
    {"NaNColour",
     [](auto& p) {
       // Item 3 of this state is eye02, as the white shape comes first and eye01 second.
       placementOf(p, fx::kEyes, 1, 3).color =
           std::make_unique<pkg::ColorXform>(1, 1, 1, 1, 0, kNaN, 0, 0);
     },
     "symbol 2 (Eyes) state 1 item 3: the placement's colour transform"},
    {"NegativeStroke",
     [](auto& p) { p.symbols[fx::kEye]->states[0]->items[0]->shape->stroke->width = -1; },
     "stroke width -1"},
    {"UnknownPaint",
     [](auto& p) { shapeOf(p, fx::kScene, 1, 1).fill->kind = static_cast<pkg::PaintKind>(7); },
     "fill: unknown paint kind"},
    {"NeitherShapeNorPlacement",
     [](auto& p) {
       // State 3 of Doll is empty, so the item added here is item 1.
       p.symbols[fx::kDoll]->states[2]->items.push_back(std::make_unique<pkg::ItemT>());
     },
     "symbol 1 (Doll) state 3 item 1: is neither a shape nor a placement"},
    {"ShapeAndPlacement",
     [](auto& p) { p.symbols[fx::kScene]->states[0]->items[1]->shape = fx::rect(0, 0, 1, 1, 0); },
     "item 2: holds both a shape and a placement"},
    {"MissingRootClass", [](auto& p) { p.root_class = "Nope"; },
     "the root class 'Nope' names no symbol"},
    {"NoSymbols", [](auto& p) { p.symbols.clear(); }, "the package has no symbols"},
    {"ZeroFrameRate", [](auto& p) { p.frame_rate = 0; }, "frame rate"},
    {"NaNStage", [](auto& p) { p.stage_width = kNaN; }, "stage size"},
    {"SoundTwice", [](auto& p) { p.sounds.push_back(std::make_unique<pkg::SoundT>(*p.sounds[0])); },
     "sound 'TitleMusic' appears twice"},
    {"TooDeep", [](auto& p) { appendChain(p, 40, 1); }, "placements nest more than 32 deep"},
    {"TooManyViews", [](auto& p) { appendChain(p, 24, 2); },
     "its tree would hold more than 250000 views"},
    {"OutlinesTooLong",
     [](auto& p) {
       auto& shape = shapeOf(p, fx::kScene, 1, 1);
       // Keeps just the opening move and its point, so that the curves below follow a valid start.
       shape.verbs.resize(1);
       shape.points.resize(1);
       // 20000 curves stay well below the limit of 100000 verbs, and each brings the three points
       // it needs. The control points swing between far corners, so each curve is very long and
       // flattens into many points: the cost after flattening is what must be refused.
       for (int i = 0; i < 20000; ++i) {
         shape.verbs.push_back(pkg::Verb::Cubic);
         shape.points.insert(shape.points.end(), {{9e5f, -9e5f}, {-9e5f, 9e5f}, {0, 0}});
       }
     },
     "outlines flatten to more than"},
    {"GradientWithTooManyStops",
     [](auto& p) {
       auto& fill = *shapeOf(p, fx::kScene, 1, 1).fill;
       fill.kind = pkg::PaintKind::Linear;
       // One stop more than the limit of 256.
       fill.stops.assign(257, pkg::Stop(0.5f, 0xff0000ff));
     },
     "symbol 0 (Scene) state 1 item 1 fill: the gradient has 257 stops, more than the limit of "
     "256"},
    {"PathWithTooManyVerbs",
     [](auto& p) {
       auto& shape = shapeOf(p, fx::kScene, 1, 1);
       // One verb more than the limit. A move and a line take one point each, so 100001 points
       // match the verbs and the count of verbs is the only fault.
       shape.verbs.assign(100'001, pkg::Verb::Line);
       shape.verbs[0] = pkg::Verb::Move;
       shape.points.assign(100'001, pkg::Vec2(1, 1));
     },
     "the path has 100001 verbs, more than the limit of 100000"},
    {"LookTooCostly",
     [](auto& p) {
       // Each shape alone is modest; together they make one look that no frame should draw.
       auto& items = p.symbols[fx::kDoll]->states[1]->items;
       // The dress is item 1 of this state, so the four shapes become items 2 to 5. The reason
       // names item 5: the points are summed over the whole look, and the last shape takes the sum
       // past the limit.
       for (int s = 0; s < 4; ++s) {
         auto shape = fx::rect(0, 0, 1, 1, 0xff);
         shape->verbs.resize(1);
         shape->points.resize(1);
         for (int i = 0; i < 300; ++i) {
           shape->verbs.push_back(pkg::Verb::Cubic);
           shape->points.insert(shape->points.end(), {{9e5f, -9e5f}, {-9e5f, 9e5f}, {0, 0}});
         }
         items.push_back(fx::shapeItem(std::move(shape)));
       }
     },
     "symbol 1 (Doll) state 2 item 5: the look's outlines flatten to more than 1000000 points"},
};

// Damage on the way (a disk, a download, a copy) is told apart from a good file before any of its
// structure is read.
TEST(ParsePackage, RefusesADamagedFileByItsChecksum) {
  const std::vector<uint8_t> good = fx::pack(fx::scenePackage());
  ASSERT_TRUE(parsePackage(good));
  // Ends in a real seal, but one made for half of these bytes, which is why it has a reason of its
  // own.
  std::vector<uint8_t> doubled = good;
  doubled.insert(doubled.end(), good.begin(), good.end());
  std::vector<uint8_t> appended = good;
  // The seal is looked for at the very end, so a single extra byte, even a zero, is enough to hide
  // it.
  appended.push_back(0);
  std::vector<uint8_t> unsealed(good.begin(), good.end() - kSealBytes);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"last byte cut", {good.begin(), good.end() - 1}, "does not end with its checksum"},
      {"a byte appended", appended, "does not end with its checksum"},
      {"doubled", doubled, "its checksum covers"},
      {"no seal", unsealed, "does not end with its checksum"},
  };
  for (const auto& c : cases) {
    const LoadResult result = parsePackage(c.bytes);
    EXPECT_FALSE(result) << c.name;
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.name << ": " << result.error;
  }
  // Every single-bit flip, in the body and in the seal alike.
  for (size_t bit = 0; bit < good.size() * 8; ++bit) {
    std::vector<uint8_t> flipped = good;
    // Bit 13, for example, is bit 5 of byte 1, so that byte is changed by 0x20.
    flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    const LoadResult result = parsePackage(flipped);
    ASSERT_FALSE(result) << "bit " << bit;
    // The wording matters: a complaint about the content would mean that the structure was read
    // before the checksum had been compared.
    ASSERT_NE(result.error.find("the package is damaged"), std::string::npos)
        << "bit " << bit << ": " << result.error;
  }
}

TEST(Checksum, IsXxh64) {
  auto hash = [](std::string_view text) {
    return xxh64({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  // These are the XXH64 values for seed 0. A different hash or seed would agree with itself when
  // packing and parsing, and only fixed values like these tell it apart.
  EXPECT_EQ(hash(""), 0xEF46DB3751D8E999ull);
  EXPECT_EQ(hash("abc"), 0x44BC2CF5AD770999ull);
  // Long enough for the four lanes, with a tail of every length.
  EXPECT_NE(hash("Nobody inspects the spammish repetition, nor the rest of it."),
            hash("Nobody inspects the spammish repetition, nor the rest of it!"));
}

// Each row's name becomes part of its test's name. GoogleTest wants such names unique and made of
// letters, digits and underscores, so a new row needs a name without spaces.
INSTANTIATE_TEST_SUITE_P(Table, RefusesBadPackage, ::testing::ValuesIn(kBadPackages),
                         [](const auto& info) { return std::string(info.param.name); });

// Two placed twice per level: 16 levels fit the view limit, but a lifted child above each
// placement takes the tree past it.
TEST(ParsePackage, CountsLiftedChildrenAsViews) {
  // The chain unfolds into 2^16 - 1 = 65535 views and hangs below both eyes, which makes 131070
  // and fits. With shapes, each of the 32767 views above the last level gains two lifted children,
  // so one chain comes to 131069 and both to 262138, past the limit of 250000. The hidden eye has
  // to be counted for that.
  pkg::PackageT plain = fx::scenePackage();
  appendChain(plain, 16, 2);
  EXPECT_TRUE(parse(plain)) << parse(plain).error;
  pkg::PackageT lifted = fx::scenePackage();
  appendChain(lifted, 16, 2, /*shapesAbove=*/true);
  const LoadResult result = parse(lifted);
  EXPECT_FALSE(result);
  EXPECT_NE(result.error.find("its tree would hold more than 250000 views"), std::string::npos)
      << result.error;
}

// The body of a sealed package, changed by `edit` and sealed again: what a writer with a bug
// would produce, as opposed to damage on the way.
std::vector<uint8_t> resealed(std::vector<uint8_t> package,
                              const std::function<void(std::vector<uint8_t>&)>& edit) {
  package.resize(package.size() - kSealBytes);
  // The old seal is already cut off, so the edit sees the body alone, with offsets counted from
  // its start. The package passed in must be at least as long as a seal.
  edit(package);
  return sealPackage(package);
}

TEST(ParsePackage, RefusesBytesThatAreNoPackage) {
  const std::vector<uint8_t> good = fx::pack(fx::scenePackage());
  // All but the first case carry a fitting seal and so get past the checksum. A FlatBuffers file
  // opens with a four-byte root offset, least significant byte first, followed by a four-byte
  // identifier: b[4] is the first letter of the identifier, and b[0] to b[3] are the offset.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "the package is empty"},
      {"sealed nothing", sealPackage({}), "the package is empty"},
      {"short", sealPackage(std::vector<uint8_t>{'D', 'R', 'S'}),
       "the file identifier is not DRSP"},
      {"wrong identifier", resealed(good, [](auto& b) { b[4] = 'X'; }),
       "the file identifier is not DRSP"},
      {"root offset past the end", resealed(good, [](auto& b) { b[0] = b[1] = b[2] = 0x7f; }),
       "truncated or corrupt"},
      {"root offset into the header",
       resealed(good,
                [](auto& b) {
                  // Sets the root offset to 12, which lies inside the buffer; a check against the
                  // length alone would let it pass.
                  b[0] = 12;
                  b[1] = b[2] = b[3] = 0;
                }),
       "truncated or corrupt"},
  };
  for (const auto& c : cases) {
    const LoadResult result = parsePackage(c.bytes);
    EXPECT_FALSE(result) << c.name;
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.name << ": " << result.error;
  }
}

TEST(ParsePackage, RefusesEveryTruncation) {
  const std::vector<uint8_t> good = fx::pack(fx::scenePackage());
  ASSERT_TRUE(parsePackage(good));
  // Cutting only the zero padding at the end loses nothing.
  size_t meaningful = good.size();
  while (meaningful > 0 && good[meaningful - 1] == 0) --meaningful;
  // Starts at 1, since the empty input has its own case in RefusesBytesThatAreNoPackage.
  for (size_t length = 1; length < meaningful; ++length) {
    const LoadResult result = parsePackage(std::span(good).first(length));
    // ASSERT stops at the first cut that is accepted, instead of repeating the failure for each
    // later length.
    ASSERT_FALSE(result) << "cut at " << length << " of " << good.size();
    ASSERT_FALSE(result.error.empty());
  }
}

// Any single damaged byte gives a library or a reason, never a crash (the sanitizer builds check
// for reads outside the buffer). Bytes inside numbers may still give a valid package.
TEST(ParsePackage, SurvivesEveryFlippedByte) {
  const std::vector<uint8_t> good = fx::pack(fx::scenePackage());
  int refused = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    // The masks flip the lowest bit, the highest bit and all bits of the byte.
    for (uint8_t mask : {0x01, 0x80, 0xff}) {
      std::vector<uint8_t> bytes = good;
      bytes[i] ^= mask;
      const LoadResult result = parsePackage(bytes);
      if (!result) {
        ++refused;
        // A refusal without a reason would leave the caller nothing to report.
        ASSERT_FALSE(result.error.empty());
      }
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(ParsePackage, ReadsAnUnalignedBuffer) {
  const std::vector<uint8_t> good = fx::pack(fx::scenePackage());
  // One byte longer, so that the package can start at index 1. The vector's own storage is
  // aligned, which puts the package at an odd address. FlatBuffers lays its data out for aligned
  // reads, so parsePackage has to cope with a span that begins anywhere.
  std::vector<uint8_t> shifted(good.size() + 1);
  std::copy(good.begin(), good.end(), shifted.begin() + 1);
  const LoadResult result = parsePackage(std::span(shifted).subspan(1));
  EXPECT_TRUE(result) << result.error;
}

}  // namespace
}  // namespace dressup::content

/*
 * Builds package objects in memory and packs them into the bytes that the loader takes. The small
 * builders return owned pieces that are moved into one another: shapes into items, items into
 * states, states into symbols. Placements name their target by its index in the package's symbol
 * list, so push order matters. scenePackage pushes its symbols in the order of the header's enum,
 * while scaledPackage takes each index from the list size just before pushing.
 */
#include "tests/content/fixture.h"

#include <cmath>
#include <numbers>

#include "engine/content/checksum.h"

namespace dressup::content::fixture {

// Four points serve five verbs: Move and the three Lines use one each, and Close takes none and
// draws the last side.
std::unique_ptr<pkg::ShapeT> rect(float x, float y, float w, float h, uint32_t rgba) {
  auto shape = std::make_unique<pkg::ShapeT>();
  shape->verbs = {pkg::Verb::Move, pkg::Verb::Line, pkg::Verb::Line, pkg::Verb::Line,
                  pkg::Verb::Close};
  shape->points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  shape->fill = std::make_unique<pkg::PaintT>();
  shape->fill->kind = pkg::PaintKind::Solid;
  shape->fill->rgba = rgba;
  return shape;
}

std::unique_ptr<pkg::ShapeT> blob(float cx, float cy, float radius, int curves, uint32_t rgba) {
  auto shape = std::make_unique<pkg::ShapeT>();
  const double step = 2 * std::numbers::pi / curves;
  // The usual handle length for drawing a circular arc as a cubic curve. With 4 curves the step is
  // a quarter turn and the handle is about 0.552 of the radius.
  const double handle = radius * 4.0 / 3.0 * std::tan(step / 4);
  // Turns an angle and a distance from the centre into a point.
  auto at = [&](double angle, double r) {
    return pkg::Vec2(static_cast<float>(cx + r * std::cos(angle)),
                     static_cast<float>(cy + r * std::sin(angle)));
  };
  shape->verbs.push_back(pkg::Verb::Move);
  shape->points.push_back(at(0, radius));
  for (int i = 0; i < curves; ++i) {
    const double a = i * step, b = (i + 1) * step;
    // A little wobble so that the outline is not a plain circle.
    const double r = radius * (i % 2 ? 0.9 : 1.0);
    // A control point lies one handle along the tangent from a point at distance r. Seen from the
    // centre that is a turn by d and a distance of hypot(r, handle): r 3 and handle 4 would give
    // distance 5.
    const double d = std::atan2(handle, r);
    shape->verbs.push_back(pkg::Verb::Cubic);
    shape->points.push_back(at(a + d, std::hypot(r, handle)));
    shape->points.push_back(at(b - d, std::hypot(r, handle)));
    // The last arc ends at the full radius, where the Move began. With 8 curves its r is 0.9 of
    // the radius, and ending there would leave a gap for Close to bridge with a straight line.
    shape->points.push_back(at(b, i + 1 == curves ? radius : r));
  }
  shape->verbs.push_back(pkg::Verb::Close);
  shape->fill = std::make_unique<pkg::PaintT>();
  shape->fill->kind = pkg::PaintKind::Solid;
  shape->fill->rgba = rgba;
  shape->stroke = std::make_unique<pkg::StrokeStyleT>();
  shape->stroke->width = 2.5f;
  shape->stroke->cap = pkg::Cap::Round;
  shape->stroke->join = pkg::Join::Round;
  shape->stroke->paint = std::make_unique<pkg::PaintT>();
  shape->stroke->paint->kind = pkg::PaintKind::Solid;
  shape->stroke->paint->rgba = 0x402020ff;
  return shape;
}

std::unique_ptr<pkg::ItemT> shapeItem(std::unique_ptr<pkg::ShapeT> shape) {
  auto item = std::make_unique<pkg::ItemT>();
  item->shape = std::move(shape);
  return item;
}

std::unique_ptr<pkg::ItemT> placementItem(std::string name, uint32_t symbol, float x, float y) {
  auto item = std::make_unique<pkg::ItemT>();
  item->placement = std::make_unique<pkg::PlacementT>();
  item->placement->name = std::move(name);
  item->placement->symbol = symbol;
  // A placement at the origin gets no matrix at all, so both forms occur in the fixture. Otherwise
  // the matrix only shifts by x and y.
  if (x != 0 || y != 0) item->placement->matrix = std::make_unique<pkg::Affine>(1, 0, 0, 1, x, y);
  return item;
}

std::unique_ptr<pkg::SymbolT> view(std::string className, int stateCount) {
  auto symbol = std::make_unique<pkg::SymbolT>();
  symbol->class_name = std::move(className);
  // The states start out empty, and callers fill those that should draw something.
  for (int i = 0; i < stateCount; ++i) symbol->states.push_back(std::make_unique<pkg::StateT>());
  return symbol;
}

namespace {

std::unique_ptr<pkg::StateT> look(std::unique_ptr<pkg::ShapeT> shape) {
  auto state = std::make_unique<pkg::StateT>();
  state->items.push_back(shapeItem(std::move(shape)));
  return state;
}

}  // namespace

pkg::PackageT scenePackage() {
  pkg::PackageT package;
  package.frame_rate = 30;
  package.stage_width = 800;
  package.stage_height = 600;
  package.root_class = "Scene";

  // Items are added back to front. The states vector counts from 0, while contracts and their
  // messages count from 1.
  auto scene = view("Scene", 2);
  auto& s1 = scene->states[0]->items;
  s1.push_back(shapeItem(rect(0, 0, 800, 600, 0xf0e0ffff)));  // backdrop
  s1.push_back(placementItem("doll", kDoll, 225, 120));
  s1.push_back(shapeItem(rect(0, 0, 800, 20, 0x8060a0ff)));  // frame
  s1.push_back(placementItem("ok", kOkButton, 700, 500));
  s1.push_back(shapeItem(blob(600, 100, 20, 6, 0xffd040ff)));  // star
  s1.push_back(shapeItem(rect(590, 90, 4, 4, 0xffffffff)));    // spark
  // Only the doll is placed again. The contract tests rely on state 2 having no ok button.
  scene->states[1]->items.push_back(placementItem("doll", kDoll, 225, 120));

  // The third state stays empty on purpose: the test for empty states fills it with children that
  // draw nothing.
  auto doll = view("Doll", 3);
  doll->states[0]->items.push_back(placementItem("eyes", kEyes, 0, 40));
  doll->states[1]->items.push_back(shapeItem(blob(0, 200, 60, 8, 0xa0c0ffff)));  // dress

  auto eyes = view("Eyes", 1);
  auto& e1 = eyes->states[0]->items;
  e1.push_back(shapeItem(rect(-30, 0, 60, 20, 0xffffffff)));
  e1.push_back(placementItem("eye01", kEye, -15, 10));
  e1.push_back(placementItem("eye02", kEye, 15, 10));
  // back() is eye02, which was pushed just above, so these two lines must stay right behind it.
  e1.back()->placement->visible = false;
  e1.back()->placement->color = std::make_unique<pkg::ColorXform>(1, 1, 1, 0.5f, 125, 150, 0, 0);

  auto eye = view("Eye", 1);
  eye->states[0]->items.push_back(shapeItem(blob(0, 0, 6, 4, 0x202020ff)));

  // Not made with view(), because a button has rest, press and hit looks in place of a list of
  // states.
  auto ok = std::make_unique<pkg::SymbolT>();
  ok->class_name = "OkButton";
  ok->kind = pkg::SymbolKind::Button;
  ok->rest = look(rect(0, 0, 80, 44, 0xff80a0ff));
  ok->press = look(rect(0, 2, 80, 44, 0xe06080ff));
  // Reaches 4 units beyond the resting box on each side, 88 by 52 around 80 by 44, and has alpha
  // 0.
  ok->hit = look(rect(-4, -4, 88, 52, 0x00000000));

  package.symbols.push_back(std::move(scene));
  package.symbols.push_back(std::move(doll));
  package.symbols.push_back(std::move(eyes));
  package.symbols.push_back(std::move(eye));
  package.symbols.push_back(std::move(ok));

  auto music = std::make_unique<pkg::SoundT>();
  music->name = "TitleMusic";
  music->encoded = {'O', 'g', 'g', 'S', 0, 2};
  package.sounds.push_back(std::move(music));
  auto inner = std::make_unique<pkg::ByteEntryT>();
  inner->name = "hulk_content";
  inner->data = {1, 2, 3, 4, 5};
  package.bytes.push_back(std::move(inner));
  return package;
}

pkg::PackageT scaledPackage(int symbolCount) {
  // Root, a doll with 20 layers of 100 states, and panels of 30 items, each item with its look.
  pkg::PackageT package;
  package.root_class = "StageRoot";
  package.symbols.push_back(view("StageRoot", 2));
  const uint32_t dollIndex = 1;
  package.symbols.push_back(view("doll", 1));
  constexpr int kLayers = 20, kLayerStates = 100, kItemsPerPanel = 30;
  for (int layer = 0; layer < kLayers; ++layer) {
    // The index this layer will have once it is pushed below. The first layer gets 2, after the
    // root and the doll.
    const auto index = static_cast<uint32_t>(package.symbols.size());
    auto symbol = view("layer" + std::to_string(layer), kLayerStates);
    // Stops one short, so 99 states get shapes and the last one stays empty.
    for (int s = 0; s + 1 < kLayerStates; ++s) {
      auto& items = symbol->states[s]->items;
      items.push_back(shapeItem(blob(0, 100 + layer * 10, 40 + s % 6 * 5, 8, 0x806040ff)));
      items.push_back(shapeItem(blob(0, 110 + layer * 10, 20, 6, 0x604020ff)));
    }
    package.symbols.push_back(std::move(symbol));
    package.symbols[dollIndex]->states[0]->items.push_back(
        placementItem("layer" + std::to_string(layer), index));
  }
  package.symbols[0]->states[0]->items.push_back(shapeItem(rect(0, 0, 800, 600, 0xfff0f0ff)));
  package.symbols[0]->states[0]->items.push_back(placementItem("body", dollIndex, 225, 120));
  int panel = 0;
  // A panel takes 61 symbols: itself, 30 looks and 30 items. One is added while it still fits, and
  // the first in any case. From 22 symbols, a count of 1000 gives 16 panels and 998 symbols, while
  // a count of 50 still gives 83.
  while (static_cast<int>(package.symbols.size()) + 1 + 2 * kItemsPerPanel <= symbolCount ||
         panel == 0) {
    const auto panelIndex = static_cast<uint32_t>(package.symbols.size());
    package.symbols.push_back(view("panel" + std::to_string(panel), 1));
    // The items fill 5 columns and 6 rows, 60 units apart, from (480, 150) to (720, 450).
    for (int i = 0; i < kItemsPerPanel; ++i) {
      // The look is pushed first and its item right after it, which is why the panel can place the
      // item as lookIndex + 1.
      const auto lookIndex = static_cast<uint32_t>(package.symbols.size());
      auto lookSymbol = view("look_" + std::to_string(panel) + "_" + std::to_string(i), 1);
      for (int k = 0; k < 4; ++k) {
        lookSymbol->states[0]->items.push_back(
            shapeItem(blob(k * 3.0f, k * 4.0f, 18 - k * 3, 8, 0x60a0c0ff + k)));
      }
      package.symbols.push_back(std::move(lookSymbol));
      auto item = view("item_" + std::to_string(panel) + "_" + std::to_string(i), 1);
      item->states[0]->items.push_back(shapeItem(rect(-22, -22, 44, 44, 0xffffffff)));
      item->states[0]->items.push_back(placementItem("look", lookIndex));
      package.symbols.push_back(std::move(item));
      package.symbols[panelIndex]->states[0]->items.push_back(placementItem(
          "item" + std::to_string(i + 1), lookIndex + 1, 480 + i % 5 * 60, 150 + i / 5 * 60));
    }
    package.symbols[0]->states[0]->items.push_back(
        placementItem("panel" + std::to_string(panel), panelIndex));
    ++panel;
  }
  return package;
}

std::vector<uint8_t> pack(const pkg::PackageT& package) {
  flatbuffers::FlatBufferBuilder builder;
  // The buffer must be finished before its pointer and size are read; FlatBuffers asserts on that.
  // The result is a vector of its own and outlives the builder.
  pkg::FinishPackageBuffer(builder, pkg::Package::Pack(builder, &package));
  return sealPackage({builder.GetBufferPointer(), builder.GetSize()});
}

}  // namespace dressup::content::fixture

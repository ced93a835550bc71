/*
 * Builds a repeatable test scene in code, with no game content needed: a backdrop, a doll of 24
 * overlapping tinted layers and a menu of tabs and items. Small helpers turn numbers into paths,
 * paths into shapes, shapes into looks and looks into symbols. The builder collects the symbols in
 * one library, children before the parents that place them by index, then instantiates the root on
 * the caller's stage and hands back one menu item.
 */
#include "bench/render/synthetic_screen.h"

#include <cmath>
#include <memory>

namespace dressup::render::bench {
namespace {

using namespace display;

Paint solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  Paint p;
  p.kind = PaintKind::Solid;
  p.color = {r, g, b, a};
  return p;
}

// A wobbly closed blob of cubic arcs: costs cairo about what a hand-drawn garment costs.
Path blob(double cx, double cy, double rx, double ry, int lobes, double wobble) {
  // The radius factor swings between 1 - wobble and 1 + wobble, so a wobble below 1 keeps the
  // outline from crossing its centre. A whole number of lobes makes the last point meet the first.
  Path p;
  const int n = 16;
  auto at = [&](double t) {
    double r = 1 + wobble * std::sin(lobes * t);
    return Point{cx + rx * r * std::cos(t), cy + ry * r * std::sin(t)};
  };
  p.verbs.push_back(PathVerb::Move);
  p.points.push_back(at(0));
  for (int i = 0; i < n; ++i) {
    // Each of the 16 arcs spans 2π/16, about 0.393, and a cubic that matches the end tangents
    // needs handles of a third of that span times the derivative, so d is about 0.131.
    double t0 = 2 * M_PI * i / n, t1 = 2 * M_PI * (i + 1) / n, d = (t1 - t0) / 3;
    Point a = at(t0), b = at(t1), da = at(t0 + 1e-3), db = at(t1 - 1e-3);
    // The derivative is taken as a difference over 1e-3, so dividing d by that step, about 131,
    // scales the tiny offset to a full handle. The offset at b is taken backwards, which makes its
    // handle point back into the arc.
    double ka = d / 1e-3, kb = d / 1e-3;
    p.verbs.push_back(PathVerb::Cubic);
    p.points.push_back({a.x + (da.x - a.x) * ka, a.y + (da.y - a.y) * ka});
    p.points.push_back({b.x + (db.x - b.x) * kb, b.y + (db.y - b.y) * kb});
    p.points.push_back(b);
  }
  p.verbs.push_back(PathVerb::Close);
  return p;
}

Path roundRect(double x, double y, double w, double h, double r) {
  Path p;
  // Handle length with which one cubic closely follows a quarter circle of radius r. The radius
  // must not exceed half the shorter side, or the straight edges run backwards.
  const double k = 0.5523 * r;
  p.verbs = {PathVerb::Move, PathVerb::Line,  PathVerb::Cubic, PathVerb::Line,  PathVerb::Cubic,
             PathVerb::Line, PathVerb::Cubic, PathVerb::Line,  PathVerb::Cubic, PathVerb::Close};
  // The points are consumed in verb order, one for the move, one for each of the four lines and
  // three for each of the four cubics, 17 in all, so verbs and points must change together.
  p.points = {
      {x + r, y},         {x + w - r, y},     {x + w - r + k, y},     {x + w, y + r - k},
      {x + w, y + r},     {x + w, y + h - r}, {x + w, y + h - r + k}, {x + w - r + k, y + h},
      {x + w - r, y + h}, {x + r, y + h},     {x + r - k, y + h},     {x, y + h - r + k},
      {x, y + h - r},     {x, y + r},         {x, y + r - k},         {x + r - k, y},
      {x + r, y}};
  return p;
}

Shape shape(Path path, Paint fill, std::optional<Paint> line = std::nullopt, double width = 2.5) {
  Shape s;
  s.path = std::move(path);
  s.fill = std::move(fill);
  if (line) s.stroke = Stroke{*line, width, LineCap::Round, LineJoin::Round, 4};
  // Flattening comes last because it works on the finished path.
  s.flatten();
  return s;
}

Look look(std::vector<Shape> shapes) {
  Look l;
  l.shapes = std::move(shapes);
  l.computeBounds();
  return l;
}

Symbol symbol(std::string name, Look l, std::vector<Placement> children = {}) {
  Symbol s;
  s.className = std::move(name);
  s.states.push_back({std::move(l), std::move(children)});
  return s;
}

}  // namespace

ViewRef buildSyntheticScreen(Stage& stage, int width, int height) {
  auto lib = std::make_shared<Library>();
  // Returns the index of the symbol just appended. Symbols are only ever appended, so indices
  // already held by placements stay valid.
  auto add = [&](Symbol s) {
    lib->symbols.push_back(std::move(s));
    return static_cast<SymbolIndex>(lib->symbols.size() - 1);
  };
  Paint wall;
  wall.kind = PaintKind::Linear;
  wall.p0 = {0, 0};
  wall.p1 = {0, 600};
  wall.stops = {{0, {255, 228, 240, 255}}, {1, {230, 210, 250, 255}}};
  SymbolIndex backdrop = add(symbol(
      "backdrop",
      look({shape(roundRect(0, 0, 800, 600, 1), wall),
            shape(roundRect(0, 470, 800, 130, 1), solid(240, 220, 190)),
            shape(roundRect(40, 60, 160, 300, 30), solid(200, 230, 250), solid(150, 120, 160), 3),
            shape(blob(120, 80, 90, 40, 5, 0.1), solid(250, 180, 200), solid(200, 120, 150)),
            shape(blob(700, 120, 60, 90, 3, 0.15), solid(250, 250, 230, 160))})));
  std::vector<Placement> layers;
  for (int i = 0; i < 24; ++i) {
    double cy = 60 + 17 * i;
    // Runs from 40 to 201 over the 24 layers, so it stays within a byte.
    uint8_t tone = static_cast<uint8_t>(40 + 7 * i);
    SymbolIndex layer = add(symbol(
        "layer" + std::to_string(i),
        look({shape(blob(0, cy, 60 + 25 * std::sin(i * 0.7), 40 + (i % 5) * 8, 3 + i % 4, 0.08),
                    solid(tone, static_cast<uint8_t>(tone / 2), 30),
                    solid(tone / 3, tone / 4, 20))})));
    ColorTransform tint;
    // Red falls from 200 to 85 and blue rises from 60 to 129, so no two layers share a tint.
    tint.ro = 200 - 5 * i;
    tint.go = 150;
    tint.bo = 60 + 3 * i;
    layers.push_back({"layer" + std::to_string(i), layer, {}, tint, true});
  }
  SymbolIndex doll = add(symbol("doll", {}, layers));

  std::vector<Placement> panel;
  SymbolIndex card = add(symbol(
      "card",
      look({shape(roundRect(0, 0, 350, 520, 24), solid(255, 248, 230), solid(220, 200, 170), 3)})));
  panel.push_back({"card", card, Matrix::translate(0, 60), {}, true});
  for (int t = 0; t < 12; ++t) {
    SymbolIndex tab = add(
        symbol("tab" + std::to_string(t),
               look({shape(roundRect(0, 0, 44, 44, 10), solid(200, 180, 250), solid(150, 120, 200)),
                     shape(blob(22, 22, 12, 12, 2 + t % 5, 0.2), solid(250, 150, 190))})));
    // Two rows of six: tab 7 lands at x 63, y 2, while the first row sits at y -48, above the
    // menu's origin.
    panel.push_back({"tab" + std::to_string(t),
                     tab,
                     Matrix::translate(6 + (t % 6) * 57, 2 + (t / 6) * 50 - 50),
                     {},
                     true});
  }
  for (int i = 0; i < 30; ++i) {
    SymbolIndex item =
        add(symbol("item" + std::to_string(i),
                   look({shape(blob(0, 0, 26, 30, 2 + i % 5, 0.12),
                               solid(120 + i * 4, 160, 200 - i * 3), solid(60, 60, 90)),
                         shape(blob(0, -8, 10, 6, 3, 0.1), solid(250, 250, 250, 180))})));
    // Five columns by six rows, placed by centre since the blobs are drawn around 0, 0: item 7
    // lands at 172, 184.
    panel.push_back({"item" + std::to_string(i),
                     item,
                     Matrix{0.9, 0, 0, 0.9, 40 + (i % 5) * 66.0, 110 + (i / 5) * 74.0},
                     {},
                     true});
  }
  SymbolIndex menu = add(symbol("menu", {}, panel));
  SymbolIndex root = add(symbol("root", {},
                                {{"backdrop", backdrop, {}, {}, true},
                                 {"doll", doll, Matrix::translate(225, 120), {}, true},
                                 {"menu", menu, Matrix::translate(440, 0), {}, true}}));
  lib->root = root;
  ViewRef game = stage.createContainer(stage.root(), "Game");
  // Stretches the 800 x 600 scene over the area below a 64 pixel strip, each axis on its own: 1920
  // x 1080 gives 2.4 across and about 1.69 down. The height must exceed 64, or the scene collapses
  // or flips.
  game.setMatrix({width / 800.0, 0, 0, (height - 64) / 600.0, 0, 64});
  ViewRef scene = stage.instantiate(lib, root, game, "scene");
  // The lookup goes by placement names, so renaming the menu or its items breaks it.
  return scene.find("menu/item7");
}

}  // namespace dressup::render::bench

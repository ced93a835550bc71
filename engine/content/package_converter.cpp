// A checked package turned into the runtime's terms.

#define XXH_INLINE_ALL
#define XXH_NO_XXH3
#include <xxhash.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/package_parts.h"
#include "engine/display/path.h"

namespace dressup::content {
namespace {

using display::Library;
using display::SymbolIndex;

// Red sits in the top byte and alpha in the lowest, so 0x336699FF gives r 0x33, g 0x66, b 0x99 and
// a 0xFF. Each cast keeps just the low eight bits of the shifted value.
display::Rgba toRgba(uint32_t rgba) {
  return {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
          static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
}

// An absent matrix becomes the identity, the default of display::Matrix. The values are matched by
// position, so their order must stay that of the struct's fields: xx, yx, xy, yy, x0, y0.
display::Matrix toMatrix(const fb::Affine* m) {
  if (!m) return {};
  return {m->xx(), m->yx(), m->xy(), m->yy(), m->x0(), m->y0()};
}

display::Point toPoint(const fb::Vec2* p) {
  if (!p) return {};
  return {p->x(), p->y()};
}

display::Paint toPaint(const fb::Paint* paint) {
  display::Paint out;
  if (!paint) return out;
  // The enum is carried over by its number, here and in the other casts of this kind, so both
  // enums must give the same number to the same meaning.
  out.kind = static_cast<display::PaintKind>(paint->kind());
  out.color = toRgba(paint->rgba());
  if (const auto* stops = paint->stops()) {
    out.stops.reserve(stops->size());
    for (const auto* stop : *stops) out.stops.push_back({stop->offset(), toRgba(stop->rgba())});
  }
  out.p0 = toPoint(paint->p0());
  out.p1 = toPoint(paint->p1());
  out.r0 = paint->r0();
  out.r1 = paint->r1();
  out.gradientMatrix = toMatrix(paint->matrix());
  out.spread = static_cast<display::Spread>(paint->spread());
  return out;
}

display::Shape toShape(const fb::Shape* shape) {
  display::Shape out;
  if (const auto* verbs = shape->verbs()) {
    out.path.verbs.reserve(verbs->size());
    for (fb::Verb verb : *verbs) out.path.verbs.push_back(static_cast<display::PathVerb>(verb));
  }
  if (const auto* points = shape->points()) {
    out.path.points.reserve(points->size());
    for (const auto* p : *points) out.path.points.push_back({p->x(), p->y()});
  }
  out.fillRule = static_cast<display::FillRule>(shape->fill_rule());
  out.fill = toPaint(shape->fill());
  // A stroke without paint draws nothing and, as in SVG, takes no pointer either.
  if (const auto* stroke = shape->stroke();
      stroke && stroke->paint() && stroke->paint()->kind() != fb::PaintKind::None) {
    display::Stroke s;
    s.paint = toPaint(stroke->paint());
    s.width = stroke->width();
    s.cap = static_cast<display::LineCap>(stroke->cap());
    s.join = static_cast<display::LineJoin>(stroke->join());
    s.miterLimit = stroke->miter_limit();
    out.stroke = std::move(s);
  }
  out.flatten();
  return out;
}

// Serves the button looks. A missing state or item list gives a look without shapes, but each item
// present must hold a shape, since toShape dereferences it unchecked.
display::Look toLook(const fb::State* state) {
  display::Look look;
  if (state && state->items()) {
    look.shapes.reserve(state->items()->size());
    for (const auto* item : *state->items()) look.shapes.push_back(toShape(item->shape()));
  }
  look.computeBounds();
  return look;
}

display::Placement toPlacement(const fb::Placement* placement) {
  display::Placement out;
  if (placement->name()) out.name = placement->name()->str();
  out.symbol = placement->symbol();
  out.matrix = toMatrix(placement->matrix());
  if (const auto* c = placement->color()) {
    out.color = {c->rm(), c->gm(), c->bm(), c->am(), c->ro(), c->go(), c->bo(), c->ao()};
  }
  out.visible = placement->visible();
  return out;
}

// Lifted symbols are appended to the library; indices, not references, survive that.
display::StateDef convertState(const fb::State* state, Library& library) {
  display::StateDef out;
  // Library indices of the symbols appended for this state, in item order; the last one belongs to
  // the latest run of shapes.
  std::vector<SymbolIndex> lifted;
  ShapeRuns runs;
  if (const auto* items = state->items()) {
    for (const auto* item : *items) {
      // For the items shape A, placement P, shapes B and C, placement Q, shape D, the own look
      // gets A and the children become P, a lifted symbol with B and C, Q, and a lifted symbol
      // with D.
      switch (runs.next(*item)) {
        case ShapeRuns::Goes::Child:
          out.children.push_back(toPlacement(item->placement()));
          continue;
        case ShapeRuns::Goes::OwnLook:
          out.look.shapes.push_back(toShape(item->shape()));
          continue;
        case ShapeRuns::Goes::NewLifted: {
          // The index is taken before the append, so it is the new symbol's own: with 10 symbols
          // in the library it is 10.
          lifted.push_back(static_cast<SymbolIndex>(library.symbols.size()));
          library.symbols.emplace_back().states.emplace_back();
          display::Placement placement;
          placement.symbol = lifted.back();
          out.children.push_back(std::move(placement));
          // Leaves just the switch, so the shape that opens a run is stored below like those that
          // follow it; the cases ending in continue have already placed their item.
          break;
        }
        case ShapeRuns::Goes::SameLifted:
          break;
      }
      library.symbols[lifted.back()].states[0].look.shapes.push_back(toShape(item->shape()));
    }
  }
  out.look.computeBounds();
  // Bounds wait until the loop is over because a run's length is not known while its shapes are
  // still arriving.
  for (SymbolIndex index : lifted) library.symbols[index].states[0].look.computeBounds();
  return out;
}

// Covers verbs and points but no paint, stroke or fill rule, so looks that differ just in colour
// get the same digest. It narrows the search; drawsSameAs decides.
uint64_t outlineDigest(const display::Look& look) {
  XXH64_state_t state;
  XXH64_reset(&state, 0);
  for (const display::Shape& shape : look.shapes) {
    const display::Path& path = shape.path;
    XXH64_update(&state, path.verbs.data(), path.verbs.size() * sizeof(path.verbs[0]));
    XXH64_update(&state, path.points.data(), path.points.size() * sizeof(path.points[0]));
  }
  return XXH64_digest(&state);
}

// Looks that draw the same (one frame behind every item of a group, each in a symbol of its own)
// take one serial, so that a renderer paints and keeps one raster for all of them.
void shareSameLooks(Library& library) {
  // Holds pointers into the library's symbols, so nothing may add or remove symbols or states
  // while the visits run.
  std::unordered_map<uint64_t, std::vector<display::Look*>> seen;
  auto visit = [&](display::Look& look) {
    if (look.empty()) return;
    std::vector<display::Look*>& alike = seen[outlineDigest(look)];
    for (display::Look* other : alike) {
      if (other->drawsSameAs(look)) {
        look.serial.share(other->serial);
        return;
      }
    }
    // The first look of its kind stands for the later ones, which take its serial and are not
    // listed themselves.
    alike.push_back(&look);
  };
  for (display::Symbol& symbol : library.symbols) {
    for (display::StateDef& state : symbol.states) visit(state.look);
    visit(symbol.button.rest);
    visit(symbol.button.press);
    if (symbol.button.hit) visit(*symbol.button.hit);
  }
}

std::shared_ptr<Library> convert(const fb::Package& package, const PackageFacts& facts) {
  auto library = std::make_shared<Library>();
  library->frameRate = package.frame_rate();
  library->stageWidth = package.stage_width();
  library->stageHeight = package.stage_height();
  library->root = facts.root;
  const auto* symbols = package.symbols();
  // Room for the lifted symbols is set aside first; the resize then gives the package's symbols
  // the indices 0 to size - 1, which placements refer to. Lifted ones follow: with 3 symbols and 2
  // lifted, they get 3 and 4.
  library->symbols.reserve(symbols->size() + facts.lifted);
  library->symbols.resize(symbols->size());
  for (uint32_t i = 0; i < symbols->size(); ++i) {
    const auto* in = symbols->Get(i);
    library->symbols[i].className = in->class_name()->str();
    if (in->kind() == fb::SymbolKind::Button) {
      auto& button = library->symbols[i];
      button.kind = display::SymbolKind::Button;
      button.button.rest = toLook(in->rest());
      button.button.press = toLook(in->press());
      // Stays unset when the package has no hit state, which differs from a hit look without
      // shapes.
      if (in->hit()) button.button.hit = toLook(in->hit());
      continue;
    }
    // Built apart from the library because convertState appends to library->symbols; a reference
    // into that vector would dangle if it had to grow. The symbol is looked up by index again
    // afterwards.
    std::vector<display::StateDef> states;
    states.reserve(in->states()->size());
    for (const auto* state : *in->states()) states.push_back(convertState(state, *library));
    library->symbols[i].states = std::move(states);
  }
  if (const auto* sounds = package.sounds()) {
    for (const auto* sound : *sounds) {
      // The lookup creates the entry, so a sound without encoded data is still present under its
      // name, with no bytes.
      auto& data = library->sounds[sound->name()->str()];
      if (sound->encoded()) data.assign(sound->encoded()->begin(), sound->encoded()->end());
    }
  }
  if (const auto* entries = package.bytes()) {
    for (const auto* entry : *entries) {
      auto& data = library->bytes[entry->name()->str()];
      if (entry->data()) data.assign(entry->data()->begin(), entry->data()->end());
    }
  }
  // Runs last, when no more symbols will be appended and every look has its shapes.
  shareSameLooks(*library);
  return library;
}

}  // namespace

std::shared_ptr<Library> convertPackage(const fb::Package& package, const PackageFacts& facts) {
  return convert(package, facts);
}

}  // namespace dressup::content

/*
 * Serialises a scene into the FlatBuffers bytes of the game-scene package, nests those bytes in a
 * wrapper package, and parses both again as a check. SceneWriter descends from symbols to states
 * to items to shapes or placements; each level returns the offset its parent stores, so children
 * are finished before the table that refers to them. The levels share one builder and one index
 * from class name to symbol position. Doubles are narrowed to floats on the way, and absent or
 * identity values are left out of their tables.
 */
#include "tools/pack/package_writer.h"

#include <map>

#include "engine/content/checksum.h"
#include "engine/content/package_generated.h"

namespace dressup::pack {

namespace {

namespace fb = flatbuffers;

// Red takes the top byte and alpha the lowest: 0x11, 0x22, 0x33, 0x44 give 0x11223344. Each
// shifted channel is widened first, because a byte promoted to int would reach the sign bit at a
// shift of 24.
uint32_t packRgba(display::Rgba c) {
  return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
}

// The six values go by position, yx before xy. Swapping those two would still compile and would
// transpose the linear part.
pkg::Affine affine(const display::Matrix& m) {
  return {static_cast<float>(m.xx), static_cast<float>(m.yx), static_cast<float>(m.xy),
          static_cast<float>(m.yy), static_cast<float>(m.x0), static_cast<float>(m.y0)};
}

// Every nested object is built in a statement of its own, before the call that takes it: the
// order in which a call's arguments are evaluated is the compiler's choice, and the order of the
// builder's calls is the order of the package's bytes.
class SceneWriter {
 public:
  explicit SceneWriter(const Scene& scene) : scene_(scene) {
    // Placements store a symbol's position in this list, so write() must emit the symbols in the
    // same order. emplace keeps the first of two equal names: for classes A, B, A, every placement
    // of A points at 0.
    for (size_t i = 0; i < scene.symbols.size(); ++i)
      index_.emplace(scene.symbols[i].className, static_cast<uint32_t>(i));
  }

  // Nothing clears the builder afterwards, so a writer serves a single call.
  std::vector<uint8_t> write() {
    std::vector<fb::Offset<pkg::Symbol>> symbols;
    for (const Symbol& s : scene_.symbols) symbols.push_back(symbol(s));
    std::vector<fb::Offset<pkg::Sound>> sounds;
    for (const Sound& s : scene_.sounds) {
      auto name = fbb_.CreateSharedString(s.name);
      auto encoded = fbb_.CreateVector(s.encoded);
      sounds.push_back(pkg::CreateSound(fbb_, name, encoded));
    }
    auto root = fbb_.CreateSharedString(scene_.rootClass);
    auto symbolsOffset = fbb_.CreateVector(symbols);
    auto soundsOffset = fbb_.CreateVector(sounds);
    auto package = pkg::CreatePackage(fbb_, scene_.frameRate, scene_.stageWidth, scene_.stageHeight,
                                      root, symbolsOffset, soundsOffset);
    pkg::FinishPackageBuffer(fbb_, package);
    // The buffer can be read only once the package is finished. The span points into the builder's
    // memory, which ends with this writer; the returned vector outlives it.
    return content::sealPackage({fbb_.GetBufferPointer(), fbb_.GetSize()});
  }

 private:
  fb::Offset<pkg::Symbol> symbol(const Symbol& s) {
    // A shared string is stored once per distinct text, so a class, a sound and a placement of the
    // same name refer to the same bytes.
    auto name = fbb_.CreateSharedString(s.className);
    if (s.kind == SymbolKind::Button) {
      // Declarators in one declaration are initialised from left to right, so rest is written
      // before press with every compiler.
      auto rest = state(s.rest), press = state(s.press);
      // A zero offset leaves the field out. A button without a hit state therefore differs from
      // one whose hit state is empty, which still gets a table.
      fb::Offset<pkg::State> hit = s.hit ? state(*s.hit) : 0;
      return pkg::CreateSymbol(fbb_, name, pkg::SymbolKind::Button, 0, rest, press, hit);
    }
    std::vector<fb::Offset<pkg::State>> states;
    for (const StateItems& st : s.states) states.push_back(state(st));
    auto statesOffset = fbb_.CreateVector(states);
    return pkg::CreateSymbol(fbb_, name, pkg::SymbolKind::View, statesOffset);
  }

  // Items keep their order from the model, and a state without items still becomes a table with an
  // empty vector.
  fb::Offset<pkg::State> state(const StateItems& items) {
    std::vector<fb::Offset<pkg::Item>> out;
    for (const Item& item : items) {
      if (const auto* shape = std::get_if<ShapeItem>(&item)) {
        auto shapeOffset = this->shape(*shape);
        out.push_back(pkg::CreateItem(fbb_, shapeOffset));
      } else {
        auto placementOffset = placement(std::get<PlacementItem>(item));
        // The 0 stands in the shape's position, so an item carries either a shape or a placement.
        // A third alternative in Item would make std::get above throw instead of being written
        // wrongly.
        out.push_back(pkg::CreateItem(fbb_, 0, placementOffset));
      }
    }
    auto itemsOffset = fbb_.CreateVector(out);
    return pkg::CreateState(fbb_, itemsOffset);
  }

  // No paint gives a zero offset, so the caller's field stays absent; a solid paint stores just
  // its colour. Both gradient kinds leave the switch and share the code below it.
  fb::Offset<pkg::Paint> paint(const display::Paint& p) {
    switch (p.kind) {
      case display::PaintKind::None:
        return 0;
      case display::PaintKind::Solid:
        return pkg::CreatePaint(fbb_, pkg::PaintKind::Solid, packRgba(p.color));
      case display::PaintKind::Linear:
      case display::PaintKind::Radial:
        break;
    }
    std::vector<pkg::Stop> stops;
    for (const auto& s : p.stops)
      stops.emplace_back(static_cast<float>(s.offset), packRgba(s.color));
    auto stopsOffset = fbb_.CreateVectorOfStructs(stops);
    pkg::Vec2 p0(static_cast<float>(p.p0.x), static_cast<float>(p.p0.y));
    pkg::Vec2 p1(static_cast<float>(p.p1.x), static_cast<float>(p.p1.y));
    pkg::Affine m = affine(p.gradientMatrix);
    bool identity = p.gradientMatrix == display::Matrix{};
    auto kind =
        p.kind == display::PaintKind::Linear ? pkg::PaintKind::Linear : pkg::PaintKind::Radial;
    // The points and the matrix are passed by address and copied into the table during this call,
    // so locals are enough. A null matrix pointer omits the field.
    return pkg::CreatePaint(fbb_, kind, 0, stopsOffset, &p0, &p1, static_cast<float>(p.r0),
                            static_cast<float>(p.r1), identity ? nullptr : &m,
                            static_cast<pkg::Spread>(p.spread));
  }

  fb::Offset<pkg::Shape> shape(const ShapeItem& s) {
    std::vector<pkg::Verb> verbs;
    verbs.reserve(s.path.verbs.size());
    // The enum casts in this class carry the number across, not the name. The display enums and
    // their pkg counterparts must keep equal values, or the art changes meaning with no compile
    // error.
    for (display::PathVerb v : s.path.verbs) verbs.push_back(static_cast<pkg::Verb>(v));
    std::vector<pkg::Vec2> points;
    points.reserve(s.path.points.size());
    for (display::Point p : s.path.points)
      points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    auto verbsOffset = fbb_.CreateVector(verbs);
    auto pointsOffset = fbb_.CreateVectorOfStructs(points);
    auto fill = paint(s.fill);
    fb::Offset<pkg::StrokeStyle> stroke = 0;
    if (s.stroke) {
      auto strokePaint = paint(s.stroke->paint);
      stroke = pkg::CreateStrokeStyle(fbb_, strokePaint, static_cast<float>(s.stroke->width),
                                      static_cast<pkg::Cap>(s.stroke->cap),
                                      static_cast<pkg::Join>(s.stroke->join),
                                      static_cast<float>(s.stroke->miterLimit));
    }
    return pkg::CreateShape(fbb_, verbsOffset, pointsOffset, static_cast<pkg::FillRule>(s.fillRule),
                            fill, stroke);
  }

  // An anonymous placement gets a null name offset, so the field is absent rather than an empty
  // string.
  fb::Offset<pkg::Placement> placement(const PlacementItem& p) {
    auto name = p.name.empty() ? fb::Offset<fb::String>() : fbb_.CreateSharedString(p.name);
    pkg::Affine m = affine(p.matrix);
    const auto& c = p.color;
    pkg::ColorXform color(static_cast<float>(c.rm), static_cast<float>(c.gm),
                          static_cast<float>(c.bm), static_cast<float>(c.am),
                          static_cast<float>(c.ro), static_cast<float>(c.go),
                          static_cast<float>(c.bo), static_cast<float>(c.ao));
    // at() throws std::out_of_range for a class that is not in the scene, so an unknown name
    // cannot turn into the number of some other symbol.
    return pkg::CreatePlacement(fbb_, name, index_.at(p.symbol),
                                p.matrix == display::Matrix{} ? nullptr : &m,
                                c.isIdentity() ? nullptr : &color, p.visible);
  }

  // Held by reference: the scene must outlive the writer.
  const Scene& scene_;
  std::map<std::string, uint32_t> index_;
  fb::FlatBufferBuilder fbb_{1 << 20};
};

}  // namespace

std::vector<uint8_t> writeScenePackage(const Scene& scene) {
  return SceneWriter(scene).write();
}

// Of the settings, only the frame rate and stage size are used. The symbols and sounds of that
// scene reach the wrapper solely inside the bytes passed as `scene`.
std::vector<uint8_t> writeWrapperPackage(const Scene& settings, std::span<const uint8_t> scene) {
  // The extra 1024 bytes leave room for the small tables around the scene; the builder grows if
  // they are not enough.
  fb::FlatBufferBuilder fbb(scene.size() + 1024);
  // The scene is read in place from the wrapper: keep it aligned like a buffer of its own.
  fbb.ForceVectorAlignment(scene.size(), 1, 16);
  // This must directly follow the alignment call, which pads for the very next vector; anything
  // written between them would shift the data.
  auto data = fbb.CreateVector(scene.data(), scene.size());
  // As in the scene, each nested object is built before the call that takes it.
  auto entryName = fbb.CreateString(kWrapperEntry);
  auto entry = pkg::CreateByteEntry(fbb, entryName, data);
  std::vector<fb::Offset<pkg::Item>> noItems;
  auto noItemsOffset = fbb.CreateVector(noItems);
  auto empty = pkg::CreateState(fbb, noItemsOffset);
  std::vector<fb::Offset<pkg::State>> states{empty};
  auto hulkName = fbb.CreateString(kWrapperClass);
  auto statesOffset = fbb.CreateVector(states);
  auto hulk = pkg::CreateSymbol(fbb, hulkName, pkg::SymbolKind::View, statesOffset);
  std::vector<fb::Offset<pkg::Symbol>> symbols{hulk};
  std::vector<fb::Offset<pkg::ByteEntry>> bytes{entry};
  auto rootName = fbb.CreateString(kWrapperClass);
  auto symbolsOffset = fbb.CreateVector(symbols);
  auto bytesOffset = fbb.CreateVector(bytes);
  auto package = pkg::CreatePackage(fbb, settings.frameRate, settings.stageWidth,
                                    settings.stageHeight, rootName, symbolsOffset, 0, bytesOffset);
  pkg::FinishPackageBuffer(fbb, package);
  return content::sealPackage({fbb.GetBufferPointer(), fbb.GetSize()});
}

// The scene is parsed first, so its error wins when both are refused. The wrapper's result is used
// only for its refusal; on success the caller gets the scene's library.
content::LoadResult loadBack(std::span<const uint8_t> scene, std::span<const uint8_t> wrapper) {
  content::LoadResult loaded = content::parsePackage(scene);
  if (!loaded) return loaded;
  content::LoadResult outer = content::parsePackage(wrapper);
  if (!outer) return outer;
  return loaded;
}

}  // namespace dressup::pack

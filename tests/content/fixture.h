#pragma once

// Small packages built in code, for the content tests, the fuzz seeds and the benchmark.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/package_generated.h"

namespace dressup::content::fixture {

namespace pkg = dressup::pkg;

// Symbol indices of the fixture package.
enum : uint32_t { kScene, kDoll, kEyes, kEye, kOkButton, kSymbolCount };

// The fixture, back to front in each state ([x] a shape, name:Class a placement):
//
//   Scene (root)  1: [backdrop] doll:Doll [frame] ok:OkButton [star] [spark]
//                 2: doll:Doll
//   Doll          1: eyes:Eyes   2: [dress]   3: nothing
//   Eyes          1: [white] eye01:Eye eye02:Eye (hidden, tinted)
//   Eye           1: [iris]
//   OkButton      rest [box]  press [box, 2 units lower]  hit [bigger box]
//
// with the sound TitleMusic and the byte entry hulk_content.
pkg::PackageT scenePackage();

// A package of about `symbolCount` symbols shaped like the game's scene: panels of items, each
// item a view with a few curved shapes, and a doll whose layers have many states.
pkg::PackageT scaledPackage(int symbolCount);

std::vector<uint8_t> pack(const pkg::PackageT& package);

// A w x h rectangle at (x, y), filled with `rgba` (0xRRGGBBAA).
std::unique_ptr<pkg::ShapeT> rect(float x, float y, float w, float h, uint32_t rgba);
// A closed outline of `curves` cubic arcs around (cx, cy), filled and stroked.
std::unique_ptr<pkg::ShapeT> blob(float cx, float cy, float radius, int curves, uint32_t rgba);
std::unique_ptr<pkg::ItemT> shapeItem(std::unique_ptr<pkg::ShapeT> shape);
std::unique_ptr<pkg::ItemT> placementItem(std::string name, uint32_t symbol, float x = 0,
                                          float y = 0);
std::unique_ptr<pkg::SymbolT> view(std::string className, int stateCount);

}  // namespace dressup::content::fixture

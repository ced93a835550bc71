#pragma once

// The package's parts inside engine/content: the checker finds every rule that the conversion
// relies on kept (or says which is broken), then the converter builds the library without a check
// of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/content/package_generated.h"
#include "engine/display/library.h"

namespace dressup::content {

namespace fb = dressup::pkg;

// What the check learned that the conversion needs.
struct PackageFacts {
  display::SymbolIndex root = 0;
  uint64_t lifted = 0;  // anonymous children made of shapes stacked among placements
};

// Empty when the verified buffer keeps every rule and limit, else why not.
std::string checkPackage(const fb::Package& package, PackageFacts& facts);

// The library of a package that passed checkPackage.
std::shared_ptr<display::Library> convertPackage(const fb::Package& package,
                                                 const PackageFacts& facts);

// A view's own look is drawn behind all its children, so shapes that the art stacks between or
// above placements cannot stay in it: each run of them moves into an anonymous child of its own,
// placed where the run stood. Fed a state's items in order, this says where each one goes.
class ShapeRuns {
 public:
  enum class Goes : uint8_t { Child, OwnLook, NewLifted, SameLifted };

  Goes next(const fb::Item& item) {
    if (item.placement()) {
      seenPlacement_ = true;
      inRun_ = false;
      return Goes::Child;
    }
    if (!seenPlacement_) return Goes::OwnLook;
    if (inRun_) return Goes::SameLifted;
    inRun_ = true;
    return Goes::NewLifted;
  }

 private:
  bool seenPlacement_ = false, inRun_ = false;
};

}  // namespace dressup::content

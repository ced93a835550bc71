#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/content/loader.h"
#include "tools/pack/model.h"

namespace dressup::pack {

// The game-scene package. Placements name symbols by class; every class must be in the scene.
std::vector<uint8_t> writeScenePackage(const Scene& scene);

// The wrapper package: root `hulk`, a view of one empty state, with the scene package as its
// byte entry `hulk_content`.
inline constexpr const char* kWrapperClass = "hulk";
inline constexpr const char* kWrapperEntry = "hulk_content";
std::vector<uint8_t> writeWrapperPackage(const Scene& settings, std::span<const uint8_t> scene);

// A scene package and its wrapper read back by the game's own loader, so that what it would
// refuse is never written: the loaded scene, or why the loader refuses either.
content::LoadResult loadBack(std::span<const uint8_t> scene, std::span<const uint8_t> wrapper);

}  // namespace dressup::pack

#pragma once

#include <cstddef>
#include <cstdint>

// What a package may hold. The art needs a small part of each; the limits are there so that a
// hostile or broken package cannot make the loader or the tree builder exhaust memory or time.
namespace dressup::content {

inline constexpr size_t kMaxPackageBytes = size_t{256} << 20;  // also caps sounds + byte entries
inline constexpr uint32_t kMaxTables = 8'000'000;              // FlatBuffers verifier
inline constexpr uint32_t kMaxSymbols = 100'000;
inline constexpr uint32_t kMaxStatesPerSymbol = 10'000;
inline constexpr uint64_t kMaxTotalStates = 1'000'000;
inline constexpr uint64_t kMaxTotalItems = 1'000'000;       // shapes and placements, at every use
inline constexpr uint64_t kMaxTotalPoints = 8'000'000;      // path points, verbs and gradient stops
inline constexpr uint64_t kMaxFlattenedPoints = 4'000'000;  // outlines flattened, the art's ~50 k
// What one frame may cost: each look is rasterised whole when it first shows, and cairo's time
// grows with its segments and its gradients' stops. The art needs a few thousand points per look,
// a few hundred verbs per path and two stops per gradient.
inline constexpr uint64_t kMaxFlattenedPointsPerLook = 1'000'000;
inline constexpr uint32_t kMaxPathVerbs = 100'000;  // per shape
inline constexpr uint32_t kMaxGradientStops = 256;  // per paint
inline constexpr uint32_t kMaxDepth = 32;           // placements inside placements
inline constexpr uint64_t kMaxTreeViews = 250'000;  // views in a tree built from any symbol
inline constexpr double kMaxMagnitude = 1e6;        // coordinates, matrix and colour entries

}  // namespace dressup::content

#pragma once

#include <array>
#include <string_view>

#include "game/context.h"
#include "game/tint.h"

namespace dressup::doll {

// The defaults that the doll's own press handlers bring back.
inline constexpr game::Tint kHairColour{200, 150, 50};
inline constexpr game::Tint kEyeColour{125, 150, 0};
inline constexpr game::Tint kSkinColour{210, 150, 100};
inline constexpr game::Tint kLipColour{255, 150, 150};
inline constexpr game::Tint kClearedGarment{0, 0, 0};

// A wearable layer at this state shows nothing.
inline constexpr int kEmptyState = 100;

inline constexpr std::array<std::string_view, 6> kAccessoryLayers{"extra01", "extra02", "extra03",
                                                                  "extra04", "extra05", "extra06"};

// The doll (class body_mc_3) and the picture area (class scenario_1).
void registerBehaviours(const game::ContextPtr& context);

}  // namespace dressup::doll

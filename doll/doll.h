#pragma once

#include "game/context.h"

namespace dressup::doll {

// The doll (class body_mc_3) and the picture area (class scenario_1).
void registerBehaviours(const game::ContextPtr& context);

}  // namespace dressup::doll

#pragma once

#include "game/context.h"

namespace dressup::stage {

// The stage root (StageRoot), the play button, the credits panels, the outbound views and the
// link checker.
void registerBehaviours(const game::ContextPtr& context);

}  // namespace dressup::stage

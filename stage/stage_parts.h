/*
 * Declares the two registration functions that the stage's registerBehaviours calls in turn.
 */
#pragma once

#include "game/context.h"

namespace dressup::stage {

void registerStageRoot(const game::ContextPtr& context);
void registerExtras(const game::ContextPtr& context);

}  // namespace dressup::stage

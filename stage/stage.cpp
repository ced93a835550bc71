/*
 * Passes one shared context to both registration functions of the stage's parts.
 */
#include "stage/stage.h"

#include "stage/stage_parts.h"

namespace dressup::stage {

void registerBehaviours(const game::ContextPtr& context) {
  registerStageRoot(context);
  registerExtras(context);
}

}  // namespace dressup::stage

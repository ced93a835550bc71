#pragma once

#include "game/context.h"

namespace dressup::wardrobe {

// The wardrobe panel (class main_menu_88): tabs and groups, draggable items, colour swatches.
void registerBehaviours(const game::ContextPtr& context);

}  // namespace dressup::wardrobe

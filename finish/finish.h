#pragma once

#include <string_view>

#include "game/context.h"

namespace dressup::finish {

inline constexpr std::string_view kPictureFileName = "Brimsel_Game_Print.jpg.jpg";
inline constexpr int kPictureWidth = 800;
inline constexpr int kPictureHeight = 600;
inline constexpr int kPictureQuality = 100;

// The finish bar (other_menu_140), the result panel (save_menu_150) and the picture button
// (save_bt_mc_156).
void registerBehaviours(const game::ContextPtr& context);

}  // namespace dressup::finish

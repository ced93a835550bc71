#pragma once

#include <vector>

#include "tools/pack/model.h"
#include "tools/pack/svg_document.h"

// Checks and rewrites over the whole art, once every symbol is read.
namespace dressup::pack::svg {

// Button looks hold shapes only: a placement in a look is replaced by the drawing of the
// placed symbol, moved and coloured as the placement says.
void inlineButtonPlacements(std::vector<Symbol>& symbols, PointBudget& budget);

// Fails on the first placement that places a symbol inside itself.
void checkCycles(const std::vector<Symbol>& symbols);

}  // namespace dressup::pack::svg

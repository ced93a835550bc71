#include "doll/outfit.h"

#include <algorithm>
#include <cmath>

#include "doll/doll.h"
#include "game/facts.h"
#include "game/scene.h"
#include "game/tint.h"

namespace dressup::doll {
namespace {

using display::ViewRef;
namespace facts = game::facts;

void randomPick(ViewRef layer, platform::Random& random) {
  // A refused state (the art lacks that view or state) is in the stage's diagnostics already; the
  // outfit goes on without it, here and below.
  (void)layer.showState(pickState(layer.stateCount(), random.next()));
}

void stepBack(ViewRef layer) {
  int state = layer.state();
  (void)layer.showState(state <= 1 ? layer.stateCount() : state - 1);
}

}  // namespace

int pickState(int count, double r) {
  if (count <= 0) return 0;
  if (!(r >= 0)) r = 0;  // a source out of its range (or NaN) still picks a state
  if (r >= 1) r = 1;
  // With 4 states, r = 0.1 gives 0.9, floored to 0, which becomes state 4; r = 0.5 gives 2. State
  // 4 thus has two half-width shares, below 0.125 and from 0.875 up, which together equal the
  // share of another state.
  int picked = std::clamp(static_cast<int>(std::floor(r * count + 0.5)), 0, count);
  return picked == 0 ? count : picked;
}

void shuffle(ViewRef doll, platform::Random& random) {
  randomPick(doll.child("tops"), random);
  randomPick(doll.child("shoes"), random);
  randomPick(doll.child("socks"), random);
  for (std::string_view name : facts::kAccessoryLayers) randomPick(doll.child(name), random);
  ViewRef bottoms = doll.child("bottoms");
  if (doll.child("tops").state() >= facts::kDress.firstTopsState)
    (void)bottoms.showState(facts::kDress.bottomsUnderDress);
  else
    randomPick(bottoms, random);
  for (auto name : {"hair", "hair_hl", "bang", "bang_hl", "lips", "teeth"})
    stepBack(doll.child(name));
}

void reset(ViewRef doll) {
  auto layer = [&](std::string_view path) { return doll.find(path); };
  (void)layer("hair").showState(1);
  (void)layer("hair_hl").showState(1);
  layer("hair_hl").setVisible(false);
  layer("bang_hl").setVisible(false);
  (void)layer("bang").showState(1);
  (void)layer("bang_hl").showState(1);
  (void)layer("lips").showState(1);
  (void)layer("teeth").showState(1);
  for (auto name : {"tops", "bottoms", "shoes", "socks"})
    (void)layer(name).showState(facts::kEmptyState);
  for (std::string_view name : facts::kAccessoryLayers)
    (void)layer(name).showState(facts::kEmptyState);
  auto bringBack = [&](const facts::ColourDefault& colour, std::string_view reference) {
    std::vector<ViewRef> targets;
    for (std::string_view name : colour.layers) targets.push_back(layer(name));
    game::applyTint(layer(reference.empty() ? colour.reference : reference), colour.tint, targets);
  };
  // Reset reads the hair colour from `hair`, the doll's own handlers from `bang`: the same
  // transform, since every write of the hair colour goes to both.
  bringBack(facts::kHairDefault, "hair");
  bringBack(facts::kSkinDefault, {});
  bringBack(facts::kHighlightDefault, {});
  bringBack(facts::kEyeDefault, {});
  bringBack(facts::kEyeshadowDefault, {});
  game::setZoom(doll, facts::kDressingZoom);
  bringBack(facts::kClearedGarmentDefault, {});
}

}  // namespace dressup::doll

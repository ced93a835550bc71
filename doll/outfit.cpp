#include "doll/outfit.h"

#include <algorithm>
#include <cmath>

#include "doll/doll.h"
#include "game/scene.h"
#include "game/tint.h"

namespace dressup::doll {
namespace {

using display::ViewRef;

// Bottoms that go with a dress, or with any look of `tops` from 7 up.
constexpr int kBottomsUnderDress = 60;
constexpr int kFirstDressState = 7;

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
  int picked = std::clamp(static_cast<int>(std::floor(r * count + 0.5)), 0, count);
  return picked == 0 ? count : picked;
}

void shuffle(ViewRef doll, platform::Random& random) {
  randomPick(doll.child("tops"), random);
  randomPick(doll.child("shoes"), random);
  randomPick(doll.child("socks"), random);
  for (std::string_view name : kAccessoryLayers) randomPick(doll.child(name), random);
  ViewRef bottoms = doll.child("bottoms");
  if (doll.child("tops").state() >= kFirstDressState)
    (void)bottoms.showState(kBottomsUnderDress);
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
  for (auto name : {"tops", "bottoms", "shoes", "socks"}) (void)layer(name).showState(kEmptyState);
  for (std::string_view name : kAccessoryLayers) (void)layer(name).showState(kEmptyState);
  game::applyTint(layer("hair"), kHairColour, {layer("hair"), layer("bang")});
  game::applyTint(layer("head"), kSkinColour, {layer("head"), layer("body")});
  game::applyTint(layer("bang_hl"), {0, 0, 0}, {layer("bang_hl"), layer("hair_hl")});
  game::applyTint(layer("eyes/eye01"), kEyeColour, {layer("eyes/eye01"), layer("eyes/eye02")});
  game::applyTint(layer("eyes/eyeshadow01"), {200, 200, 255},
                  {layer("eyes/eyeshadow01"), layer("eyes/eyeshadow02")});
  game::setZoom(doll, 1);
  std::vector<ViewRef> garments;
  for (auto name : {"tops", "bottoms", "socks", "shoes"}) garments.push_back(layer(name));
  for (std::string_view name : kAccessoryLayers) garments.push_back(layer(name));
  game::applyTint(layer("tops"), kClearedGarment, garments);
}

}  // namespace dressup::doll

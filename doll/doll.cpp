#include "doll/doll.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/facts.h"
#include "game/tint.h"

namespace dressup::doll {
namespace {

using display::ViewRef;
namespace facts = game::facts;

struct LayerState {
  std::string_view layer;
  int state;
};

// A press on a worn layer takes the garment off or brings back a default: states first, then the
// tint, from its reference to its layers. Paths are relative to the doll: "eyes/eye01" is an inner
// layer of `eyes`.
struct PressRule {
  std::string_view layer;
  std::string handler;
  std::vector<LayerState> states;
  std::optional<facts::ColourDefault> tint;
};

// The garments whose press takes them off and clears their own colour.
constexpr std::string_view kGarments[] = {"tops", "bottoms", "shoes", "socks"};

facts::ColourDefault clearedColour(const std::string_view& garment) {
  return {facts::kClearedGarmentDefault.tint, garment, std::span(&garment, 1)};
}

const std::vector<PressRule>& pressRules() {
  static const std::vector<PressRule> rules = [] {
    using facts::kEmptyState;
    auto garment = [](const std::string_view& layer, std::string handler) {
      return PressRule{layer, std::move(handler), {{layer, kEmptyState}}, clearedColour(layer)};
    };
    std::vector<PressRule> r = {
        {"bang",
         "bang0",
         {{"bang", 1}, {"bang_hl", 1}, {"hair", 1}, {"hair_hl", 1}},
         facts::kHairDefault},
        {"hair",
         "hair0",
         {{"hair", 1}, {"hair_hl", 1}, {"bang", 1}, {"bang_hl", 1}},
         facts::kHairDefault},
        {"eyes", "eyes0", {}, facts::kEyeDefault},
        garment(kGarments[0], "t0"),
        {"lips", "lips0", {{"lips", 1}}, facts::kLipDefault},
        garment(kGarments[1], "bottoms0"),
        garment(kGarments[2], "shoes0"),
        garment(kGarments[3], "socks0"),
        {"body", "body0", {}, facts::kSkinDefault},
    };
    // An accessory keeps its colour.
    for (std::string_view accessory : facts::kAccessoryLayers)
      r.push_back({accessory, std::string(accessory) + "0", {{accessory, kEmptyState}}, {}});
    return r;
  }();
  return rules;
}

void runPressRule(ViewRef doll, const PressRule& rule) {
  // A refused command (the art lacks that view or state) is in the stage's diagnostics already;
  // the doll goes on without it, here and below.
  for (const LayerState& s : rule.states) (void)doll.child(s.layer).showState(s.state);
  if (!rule.tint) return;
  std::vector<ViewRef> targets;
  for (std::string_view t : rule.tint->layers) targets.push_back(doll.find(t));
  game::applyTint(doll.find(rule.tint->reference), rule.tint->tint, targets);
}

class Doll : public display::Behaviour {
 public:
  Doll(ViewRef self, game::Context&) : self_(self) {}

  void arrived(int state) override {
    if (state != 1) return;
    self_.child("hit").setVisible(false);
    for (auto name : {"hair", "bang", "hair_hl", "bang_hl"}) (void)self_.child(name).showState(1);
    self_.child("hair_hl").setVisible(false);
    self_.child("bang_hl").setVisible(false);
    for (auto name : {"tops", "lips", "teeth", "bottoms", "shoes"})
      (void)self_.child(name).showState(1);
    (void)self_.child("socks").showState(facts::kEmptyState);
    for (std::string_view name : facts::kAccessoryLayers)
      (void)self_.child(name).showState(facts::kEmptyState);
    for (const PressRule& rule : pressRules()) {
      ViewRef layer = self_.child(rule.layer);
      layer.setHandCursor(true);
      const PressRule* r = &rule;
      game::onPress(layer, rule.handler, [this, r] { runPressRule(self_, *r); });
    }
  }

 private:
  ViewRef self_;
};

class Scenario : public display::Behaviour {
 public:
  Scenario(ViewRef self, game::Context&) : self_(self) {}
  void arrived(int state) override {
    if (state == 1) (void)self_.child("logo_print").showState(2);
  }

 private:
  ViewRef self_;
};

}  // namespace

void registerBehaviours(const game::ContextPtr& context) {
  game::bind<Doll>(context, "body_mc_3");
  game::bind<Scenario>(context, "scenario_1");
}

}  // namespace dressup::doll

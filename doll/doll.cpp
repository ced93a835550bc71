#include "doll/doll.h"

#include <optional>
#include <string_view>
#include <vector>

namespace dressup::doll {
namespace {

using display::ViewRef;

struct LayerState {
  std::string_view layer;
  int state;
};

// Paths are relative to the doll: "eyes/eye01" is an inner layer of `eyes`.
struct TintWrite {
  std::string_view reference;
  game::Tint tint;
  std::vector<std::string_view> targets;
};

// A press on a worn layer takes the garment off or brings back a default: states first, then the
// tint.
struct PressRule {
  std::string_view layer;
  std::string_view handler;
  std::vector<LayerState> states;
  std::optional<TintWrite> tint;
};

const std::vector<PressRule>& pressRules() {
  static const std::vector<PressRule> rules = {
      {"bang",
       "bang0",
       {{"bang", 1}, {"bang_hl", 1}, {"hair", 1}, {"hair_hl", 1}},
       TintWrite{"bang", kHairColour, {"bang", "hair"}}},
      {"hair",
       "hair0",
       {{"hair", 1}, {"hair_hl", 1}, {"bang", 1}, {"bang_hl", 1}},
       TintWrite{"bang", kHairColour, {"hair", "bang"}}},
      {"eyes", "eyes0", {}, TintWrite{"eyes/eye01", kEyeColour, {"eyes/eye01", "eyes/eye02"}}},
      {"tops", "t0", {{"tops", kEmptyState}}, TintWrite{"tops", kClearedGarment, {"tops"}}},
      {"lips", "lips0", {{"lips", 1}}, TintWrite{"lips", kLipColour, {"lips"}}},
      {"bottoms",
       "bottoms0",
       {{"bottoms", kEmptyState}},
       TintWrite{"bottoms", kClearedGarment, {"bottoms"}}},
      {"shoes", "shoes0", {{"shoes", kEmptyState}}, TintWrite{"shoes", kClearedGarment, {"shoes"}}},
      {"socks", "socks0", {{"socks", kEmptyState}}, TintWrite{"socks", kClearedGarment, {"socks"}}},
      {"body", "body0", {}, TintWrite{"head", kSkinColour, {"head", "body"}}},
      {"extra01", "extra010", {{"extra01", kEmptyState}}, std::nullopt},
      {"extra02", "extra020", {{"extra02", kEmptyState}}, std::nullopt},
      {"extra03", "extra030", {{"extra03", kEmptyState}}, std::nullopt},
      {"extra04", "extra040", {{"extra04", kEmptyState}}, std::nullopt},
      {"extra05", "extra050", {{"extra05", kEmptyState}}, std::nullopt},
      {"extra06", "extra060", {{"extra06", kEmptyState}}, std::nullopt},
  };
  return rules;
}

void runPressRule(ViewRef doll, const PressRule& rule) {
  // A refused command (the art lacks that view or state) is in the stage's diagnostics already;
  // the doll goes on without it, here and below.
  for (const LayerState& s : rule.states) (void)doll.child(s.layer).showState(s.state);
  if (!rule.tint) return;
  std::vector<ViewRef> targets;
  for (std::string_view t : rule.tint->targets) targets.push_back(doll.find(t));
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
    (void)self_.child("socks").showState(kEmptyState);
    for (std::string_view name : kAccessoryLayers) (void)self_.child(name).showState(kEmptyState);
    for (const PressRule& rule : pressRules()) {
      ViewRef layer = self_.child(rule.layer);
      layer.setHandCursor(true);
      const PressRule* r = &rule;
      game::onPress(layer, std::string(rule.handler), [this, r] { runPressRule(self_, *r); });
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

// Views that look after themselves: the two credits panels, the outbound views and the link
// checker.

#include <string>

#include "game/context.h"
#include "stage/stage_parts.h"

namespace dressup::stage {
namespace {

using display::ViewRef;

// Closed at state 1 (the open button), open at state 2 (the close button).
class CreditsPanel : public display::Behaviour {
 public:
  CreditsPanel(ViewRef self, std::string_view openButton, std::string_view openHandler)
      : self_(self), openButton_(openButton), openHandler_(openHandler) {}

  void arrived(int state) override {
    if (state == 1) {
      self_.hold();
      // A refused state is in the stage's diagnostics already.
      game::onPress(self_.child(openButton_), openHandler_, [this] { (void)self_.showState(2); });
    } else if (state == 2) {
      game::onPress(self_.child("closecredits_bt"), "closecreditsbt2",
                    [this] { (void)self_.showState(1); });
    }
  }

 private:
  ViewRef self_;
  std::string openButton_;
  std::string openHandler_;
};

// A logo, mascot or store control that takes the press and does nothing with it.
struct Outbound {
  std::string_view className;
  std::string_view control;
  std::string_view handler;
  bool holds;
};

constexpr Outbound kOutbound[] = {
    {"buythisdoll_02_mc_158", "buythisdoll_bt", "buythisdollbt", false},
    {"googleplay_mc_170", "googleplay_bt", "googleplaybt", true},
    {"brimsel_logo_bt_164", "brimsel_logo_bt", "brimsellogobt", false},
    {"brimsel_logo_mc_bt_131", "brimsel_bt", "brimselbt", false},
    {"brimsel_mascot_mc_177", "brimsel_mascot_bt", "brimselmbt", false},
    {"tollupogo_166", "tollup_bt", "tollupbt", false},
    {"yir_mc_168", "yir_bt", "yirbt", false},
};

class OutboundView : public display::Behaviour {
 public:
  OutboundView(ViewRef self, const Outbound& kind) : self_(self), kind_(kind) {}

  void arrived(int state) override {
    if (state != 1) return;
    if (kind_.holds) self_.hold();
    game::onPress(self_.child(kind_.control), std::string(kind_.handler), [] {});
  }

 private:
  ViewRef self_;
  const Outbound& kind_;
};

constexpr std::string_view kNetworkingDisabled = "SECURITY ERROR::allowNetworking is disabled!";
constexpr std::string_view kNetworkingOk = "SECURITY::allowNetworking is OK!";

// Hidden at state 1, which it passes at the next display tick; at state 2 it holds and probes
// whether the host lets the game open web pages, and shows itself if not.
class LinksChecker : public display::Behaviour {
 public:
  LinksChecker(ViewRef self, game::Context& context) : self_(self), context_(context) {}

  void arrived(int state) override {
    if (state == 1) {
      self_.setVisible(false);
    } else if (state == 2) {
      self_.hold();
      probe();
    }
  }

 private:
  void probe() {
    platform::Services& services = context_.services;
    platform::HostKind host = services.host.kind();
    if (host == platform::HostKind::Standalone || host == platform::HostKind::TestPlayer) return;
    platform::ProbeResult result = services.host.openPage("");
    switch (result.outcome) {
      case platform::ProbeResult::Outcome::SecurityRefused:
        services.log.write(kNetworkingDisabled);
        self_.setVisible(true);
        // Nothing in the game catches this error: it goes to the platform's report.
        services.errors.unhandled(std::string(kNetworkingDisabled) + "\n" + result.text);
        break;
      case platform::ProbeResult::Outcome::Failed:
        services.log.write(kNetworkingOk);
        break;
      case platform::ProbeResult::Outcome::Opened:
        break;
    }
  }

  ViewRef self_;
  game::Context& context_;
};

}  // namespace

void registerExtras(const game::ContextPtr& context) {
  display::Stage& stage = context->loop.stage();
  stage.registerBehaviour("credits_mc_194", [](ViewRef self) {
    return std::make_unique<CreditsPanel>(self, "credits_bt", "creditsbt2");
  });
  stage.registerBehaviour("credits_mc02_160", [](ViewRef self) {
    return std::make_unique<CreditsPanel>(self, "credits02_bt", "credits02bt2");
  });
  for (const Outbound& kind : kOutbound) {
    stage.registerBehaviour(std::string(kind.className), [&kind](ViewRef self) {
      return std::make_unique<OutboundView>(self, kind);
    });
  }
  game::bind<LinksChecker>(context, "externalLinksChecker_198");
}

}  // namespace dressup::stage

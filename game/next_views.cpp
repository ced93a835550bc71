#include "game/next_views.h"

#include <algorithm>

#include "game/facts.h"
#include "game/scene.h"
#include "game/tint.h"

namespace dressup::game {

std::vector<render::WarmView> nextViews(display::Stage& stage) {
  std::vector<render::WarmView> views;
  display::ViewRef scene = stage.root().find("@StageRoot");
  display::ViewRef doll = scene ? dollOf(scene) : display::ViewRef{};
  if (doll) {
    std::vector<double> zooms{facts::kDressingZoom, facts::kIntroZoom, facts::kResultZoom};
    for (const facts::Tab& t : facts::kTabs) zooms.push_back(t.zoom);
    std::sort(zooms.begin(), zooms.end());
    zooms.erase(std::unique(zooms.begin(), zooms.end()), zooms.end());
    for (double zoom : zooms) {
      if (zoom == doll.scaleX() && zoom == doll.scaleY()) continue;
      display::Matrix m = doll.matrix();
      m.xx = zoom;
      m.yy = zoom;
      views.push_back({doll, m, std::nullopt, 0, true});
    }
  }
  // The done button leads to the result screen. The bar holds the button in its dressing state
  // only; asked for it on the result screen, every idle moment there would log a failed lookup.
  display::ViewRef bar = scene ? scene.child("other_menu") : display::ViewRef{};
  display::ViewRef done = bar && bar.state() == 1 ? bar.child("done_bt") : display::ViewRef{};
  if (done && done.visibleOnStage()) {
    for (const facts::StateStep& step : facts::kDoneStates) {
      display::ViewRef v = scene.find(step.path);
      if (v && v.state() != step.state)
        views.push_back({v, std::nullopt, std::nullopt, step.state, true});
    }
  }
  // The open group's swatches: each tints some of the doll's layers.
  display::ViewRef menu = scene ? scene.child("main_menu") : display::ViewRef{};
  if (doll && menu) {
    for (const facts::SwatchFamily* family : facts::kSwatchFamilies) {
      if (family->kind == facts::SwatchKind::LipStyle) continue;
      display::ViewRef first =
          menu.child(facts::numbered(family->controlPrefix, 1, 2, family->controlSuffix));
      if (!first || !first.visibleOnStage()) continue;
      const display::ViewRef reference = doll.find(family->reference);
      for (const facts::SwatchRow& row : family->rows) {
        const display::ColorTransform ct = tinted(reference, row.tint);
        for (display::ViewRef target : facts::swatchTargets(doll, *family, row))
          if (target && target.colorTransform() != ct)
            views.push_back({target, std::nullopt, ct, 0, true});
      }
    }
  }
  std::vector<render::WarmView> hidden = render::hiddenViews(stage);
  views.insert(views.end(), hidden.begin(), hidden.end());
  return views;
}

}  // namespace dressup::game

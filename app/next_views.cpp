#include "app/next_views.h"

#include <algorithm>
#include <utility>

#include "game/scene.h"
#include "wardrobe/tables.h"

namespace dressup::app {

std::vector<render::WarmView> nextViews(display::Stage& stage) {
  std::vector<render::WarmView> views;
  display::ViewRef scene = stage.root().find("@StageRoot");
  display::ViewRef doll = scene ? game::dollOf(scene) : display::ViewRef{};
  if (doll) {
    std::vector<double> zooms{1};
    for (const wardrobe::Category& c : wardrobe::categories()) zooms.push_back(c.zoom);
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
  // The done button leads to the result screen: the finish bar, the result panel and the print
  // logo each change state. The bar holds the button in its dressing state only; asked for it
  // on the result screen, every idle moment there would log a failed lookup.
  display::ViewRef bar = scene ? scene.child("other_menu") : display::ViewRef{};
  display::ViewRef done = bar && bar.state() == 1 ? bar.child("done_bt") : display::ViewRef{};
  if (done && done.visibleOnStage()) {
    for (auto [path, state] :
         {std::pair{"other_menu", 2}, {"save_menu", 2}, {"scenario/logo_print", 1}}) {
      display::ViewRef v = scene.find(path);
      if (v && v.state() != state) views.push_back({v, std::nullopt, std::nullopt, state, true});
    }
  }
  // The open group's swatches: each tints some of the doll's layers.
  display::ViewRef menu = scene ? scene.child("main_menu") : display::ViewRef{};
  if (doll && menu) {
    for (const wardrobe::SwatchFamily* family : wardrobe::tintFamilies()) {
      display::ViewRef first =
          menu.child(wardrobe::numbered(family->controlPrefix, 1, 2, family->controlSuffix));
      if (!first || !first.visibleOnStage()) continue;
      const display::ViewRef reference = doll.find(family->reference);
      for (const wardrobe::SwatchRow& row : family->rows) {
        const display::ColorTransform tinted = game::tinted(reference, row.tint);
        for (size_t i = 0; i < family->targetsOf(row); ++i) {
          display::ViewRef target = doll.find(family->targets[i]);
          if (target && target.colorTransform() != tinted)
            views.push_back({target, std::nullopt, tinted, 0, true});
        }
      }
    }
  }
  std::vector<render::WarmView> hidden = render::hiddenViews(stage);
  views.insert(views.end(), hidden.begin(), hidden.end());
  return views;
}

}  // namespace dressup::app

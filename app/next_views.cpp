/*
 * Builds the list from two independent sources, so while the scene or the doll is missing it still
 * carries the stage's hidden views.
 */
#include "app/next_views.h"

#include <algorithm>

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
    // unique drops only neighbours, hence the sort: 1.5, 1, 1 becomes 1, 1.5.
    zooms.erase(std::unique(zooms.begin(), zooms.end()), zooms.end());
    for (double zoom : zooms) {
      if (zoom == doll.scaleX() && zoom == doll.scaleY()) continue;
      display::Matrix m = doll.matrix();
      // Only the scale terms change; the rest of the doll's matrix is kept.
      m.xx = zoom;
      m.yy = zoom;
      views.push_back({doll, m});
    }
  }
  std::vector<render::WarmView> hidden = render::hiddenViews(stage);
  views.insert(views.end(), hidden.begin(), hidden.end());
  return views;
}

}  // namespace dressup::app

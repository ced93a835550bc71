// The desktop program, timed: prints the CLOCK_MONOTONIC time (ns) of the first presented frame
// that shows the game scene (the intro), then quits as the menu key would.

#include <cstdio>
#include <ctime>

#include "app/desktop_game.h"

int main() {
  bool reported = false;
  dressup::app::DesktopGameHooks hooks;
  hooks.afterPresent = [&](dressup::display::Stage& stage, dressup::platform::Services& services) {
    if (reported) return;
    dressup::display::ViewRef scene = stage.root().find("@StageRoot");
    if (!scene || !scene.visibleOnStage()) return;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::printf("presented %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    std::fflush(stdout);
    reported = true;
    services.app.quit();
  };
  return dressup::app::runDesktopGame(hooks);
}

// A scripted session of the desktop program in virtual time (five minutes, or argv[1] seconds):
// the real window, renderer, mixer and save dialog, with a player who opens every wardrobe tab,
// drags an item onto the doll, picks a colour, shuffles, resets, finishes, saves a picture and
// plays again, one action every 600 ms. Prints the peak resident memory at the end.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/desktop_game.h"
#include "bench/render/scripted_player.h"

namespace {

using dressup::display::TimeMs;

class PlayerScript final : public dressup::platform::sdl::Script {
 public:
  explicit PlayerScript(TimeMs lengthMs) : player(lengthMs, 600, 30) {}
  std::optional<TimeMs> act(dressup::display::EventLoop& loop, TimeMs now) override {
    return player.act(loop, now);
  }
  dressup::bench::ScriptedPlayer player;
};

}  // namespace

int main(int argc, char** argv) {
  const TimeMs lengthMs = (argc > 1 ? std::atoll(argv[1]) : 5 * 60) * 1000;
  PlayerScript script(lengthMs);
  long frames = 0;
  dressup::app::DesktopGameHooks hooks;
  hooks.script = &script;
  hooks.afterPresent = [&](dressup::display::Stage&, dressup::platform::Services&) { ++frames; };
  const int status = dressup::app::runDesktopGame(hooks);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("session %lld ms virtual, %d actions, %d skipped, %ld frames, peak %ld kB\n",
              static_cast<long long>(lengthMs), script.player.actions, script.player.skipped,
              frames, usage.ru_maxrss);
  return status;
}

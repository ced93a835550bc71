// The desktop program during a drag, in virtual time: presses play, presses the first hair item
// and moves it one pixel right and left `argv[1]` times (default 1000), one move every 30 ms.
// Prints how long each move took from the input to its presented frame (drawing, copying and
// presenting), as the median and the 99th percentile, and the number of presented moves. With 0
// moves it shows the dressing screen and quits: the yardstick for the process's CPU per move.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/desktop_game.h"

namespace {

using dressup::display::EventLoop;
using dressup::display::Point;
using dressup::display::TimeMs;
using dressup::display::ViewRef;
using Clock = std::chrono::steady_clock;

std::optional<Point> centre(ViewRef v) {
  if (!v || !v.visibleOnStage()) return std::nullopt;
  auto box = v.bounds();
  if (!box) return std::nullopt;
  return Point{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
}

class DragScript final : public dressup::platform::sdl::Script {
 public:
  explicit DragScript(int moves) : moves_(moves) {}

  std::optional<TimeMs> act(EventLoop& loop, TimeMs now) override {
    ViewRef scene = loop.stage().root().find("@StageRoot");
    if (!scene) return now + 100;  // still loading
    switch (phase_) {
      case 0: {  // the intro: press play
        auto p = centre(scene.find("@play_mc_189/play_bt"));
        if (!p) return now + 100;
        loop.pointerDown(*p);
        loop.pointerUp(*p);
        phase_ = 1;
        return now + 600;
      }
      case 1: {  // the dressing screen: take an item
        if (moves_ == 0) return std::nullopt;
        ViewRef item = scene.find("main_menu/hair01");
        auto p = centre(item);
        if (!p) return std::nullopt;
        at_ = *p;
        loop.pointerDown(at_);
        phase_ = 2;
        return now + 30;
      }
      default: {
        if (done_ >= moves_) {
          loop.pointerUp(at_);
          return std::nullopt;
        }
        at_.x += (done_ % 2 == 0) ? 1 : -1;
        ++done_;
        fed_ = Clock::now();
        waiting_ = true;
        loop.pointerMove(at_);
        return now + 30;
      }
    }
  }

  void presented() {
    if (!waiting_) return;
    waiting_ = false;
    times_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - fed_).count());
  }

  std::vector<double>& times() { return times_; }

 private:
  int moves_;
  int phase_ = 0;
  int done_ = 0;
  Point at_;
  Clock::time_point fed_;
  bool waiting_ = false;
  std::vector<double> times_;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  const int moves = argc > 1 ? std::atoi(argv[1]) : 1000;
  DragScript script(moves);
  dressup::app::DesktopGameHooks hooks;
  hooks.script = &script;
  hooks.afterPresent = [&](dressup::display::Stage&, dressup::platform::Services&) {
    script.presented();
  };
  const int status = dressup::app::runDesktopGame(hooks);
  std::printf("drag %zu moves presented, median %.4f ms, p99 %.4f ms\n", script.times().size(),
              percentile(script.times(), 0.5), percentile(script.times(), 0.99));
  return status;
}

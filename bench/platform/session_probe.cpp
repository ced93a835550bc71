// A scripted five-minute session of the desktop program in virtual time: the real window,
// renderer, mixer and save dialog, with a player who opens every wardrobe tab, drags an item onto
// the doll, picks a colour, shuffles, resets, finishes, saves a picture and plays again, one
// action every 600 ms. Prints the peak resident memory at the end.

#include <sys/resource.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_game.h"

namespace {

using dressup::display::EventLoop;
using dressup::display::Point;
using dressup::display::Stage;
using dressup::display::TimeMs;
using dressup::display::ViewRef;

constexpr TimeMs kSessionMs = 5 * 60 * 1000;
constexpr TimeMs kPaceMs = 600;
constexpr TimeMs kDragStepMs = 30;

const char* const kTabs[] = {"hair_bt",  "hl_bt",    "eye_bt",     "eyeshadow_bt",
                             "lips_bt",  "tops_bt",  "bottoms_bt", "shoes_bt",
                             "socks_bt", "dress_bt", "extra_bt",   "skintone_bt"};

// A wardrobe item: letters then two digits (tops07, hair03).
bool isItemName(const std::string& n) {
  return n.size() > 2 && std::isdigit(static_cast<unsigned char>(n[n.size() - 1])) &&
         std::isdigit(static_cast<unsigned char>(n[n.size() - 2])) &&
         std::isalpha(static_cast<unsigned char>(n[n.size() - 3]));
}

class PlayerScript final : public dressup::platform::sdl::Script {
 public:
  std::optional<TimeMs> act(EventLoop& loop, TimeMs now) override {
    if (now >= kSessionMs) return std::nullopt;
    if (events_.empty()) plan(loop.stage());
    if (events_.empty()) return now + kPaceMs;
    const Event e = events_.front();
    events_.pop_front();
    if (e.kind == Event::Down) loop.pointerDown(e.at);
    if (e.kind == Event::Move) loop.pointerMove(e.at);
    if (e.kind == Event::Up) loop.pointerUp(e.at);
    return now + (events_.empty() ? kPaceMs : kDragStepMs);
  }

  int actions = 0;
  int skipped = 0;

 private:
  struct Event {
    enum Kind { Down, Move, Up } kind;
    Point at;
  };

  static std::optional<Point> centre(ViewRef v) {
    if (!v || !v.visibleOnStage()) return std::nullopt;
    auto box = v.bounds();
    if (!box) return std::nullopt;
    return Point{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
  }

  void press(ViewRef v) {
    auto p = centre(v);
    if (!p) {
      ++skipped;
      return;
    }
    ++actions;
    events_.push_back({Event::Move, *p});
    events_.push_back({Event::Down, *p});
    events_.push_back({Event::Up, *p});
  }

  void drag(ViewRef item, ViewRef onto) {
    auto from = centre(item);
    auto to = centre(onto);
    if (!from || !to) {
      ++skipped;
      return;
    }
    ++actions;
    events_.push_back({Event::Down, *from});
    for (int i = 1; i <= 8; ++i) {
      const double t = i / 8.0;
      events_.push_back(
          {Event::Move, {from->x + (to->x - from->x) * t, from->y + (to->y - from->y) * t}});
    }
    events_.push_back({Event::Up, *to});
  }

  // The visible members of the open wardrobe group: items to drag and swatches to press.
  void dressFromOpenGroup(ViewRef menu, ViewRef doll) {
    std::vector<ViewRef> items, swatches;
    for (size_t i = 0; i < menu.childCount(); ++i) {
      ViewRef c = menu.childAt(i);
      if (!c.visible() || !c.bounds()) continue;
      const std::string& n = c.name();
      if (c.isButton() && n.size() > 3 && n.compare(n.size() - 3, 3, "_bt") == 0) continue;
      if (c.isButton() || n.find("_color_") != std::string::npos) {
        swatches.push_back(c);
      } else if (isItemName(n)) {
        items.push_back(c);
      }
    }
    if (!items.empty()) drag(items[round_ % items.size()], doll);
    if (!swatches.empty()) press(swatches[(round_ * 7) % swatches.size()]);
  }

  void plan(Stage& stage) {
    ViewRef scene = stage.root().find("@StageRoot");
    if (!scene) return;  // still loading
    if (!started_) {
      started_ = true;
      press(scene.find("@play_mc_189/play_bt"));
      return;
    }
    // A tab press is followed by dressing from the group that it opened.
    if (groupOpened_) {
      groupOpened_ = false;
      dressFromOpenGroup(scene.child("main_menu"), scene.find("scenario/body"));
      if (!events_.empty()) return;
    }
    constexpr int kTabCount = static_cast<int>(std::size(kTabs));
    const int s = step_++ % (kTabCount + 5);
    if (s == 0) ++round_;
    if (s < kTabCount) {
      press(scene.find(std::string("main_menu/") + kTabs[s]));
      groupOpened_ = true;
      return;
    }
    const char* const kFinish[] = {"other_menu/shuffle_bt", "other_menu/reset_bt",
                                   "other_menu/done_bt", "save_menu/picture_button/save_bt",
                                   "save_menu/replay_bt"};
    press(scene.find(kFinish[s - kTabCount]));
  }

  std::deque<Event> events_;
  bool started_ = false;
  bool groupOpened_ = false;
  int step_ = 0;
  size_t round_ = 0;
};

}  // namespace

int main() {
  PlayerScript script;
  long frames = 0;
  dressup::app::DesktopGameHooks hooks;
  hooks.script = &script;
  hooks.afterPresent = [&](Stage&, dressup::platform::Services&) { ++frames; };
  const int status = dressup::app::runDesktopGame(hooks);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("session %lld ms virtual, %d actions, %d skipped, %ld frames, peak %ld kB\n",
              static_cast<long long>(kSessionMs), script.actions, script.skipped, frames,
              usage.ru_maxrss);
  return status;
}

#pragma once

// A player for scripted benchmark runs of the real game: presses play, then over and over opens
// every wardrobe tab, drags an item of the open group onto the doll and picks a colour, shuffles,
// resets, finishes, saves a picture and plays again, one action every `paceMs`. Fed to an event
// loop in virtual time by whoever runs it.

#include <cctype>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/loop.h"

namespace dressup::bench {

class ScriptedPlayer {
 public:
  using TimeMs = display::TimeMs;

  ScriptedPlayer(TimeMs lengthMs, TimeMs paceMs, TimeMs dragStepMs)
      : lengthMs_(lengthMs), paceMs_(paceMs), dragStepMs_(dragStepMs) {}

  // Feeds the input due at `now`; returns when to be called next, nullopt at the end.
  std::optional<TimeMs> act(display::EventLoop& loop, TimeMs now) {
    if (now >= lengthMs_) return std::nullopt;
    if (events_.empty()) plan(loop.stage());
    if (events_.empty()) return now + paceMs_;
    const Event e = events_.front();
    events_.pop_front();
    if (!e.label.empty()) lastAction = e.label;
    if (e.kind == Event::Down) loop.pointerDown(e.at);
    if (e.kind == Event::Move) loop.pointerMove(e.at);
    if (e.kind == Event::Up) loop.pointerUp(e.at);
    if (e.playPress) playPressedAt_ = now;
    return now + (events_.empty() ? paceMs_ : dragStepMs_);
  }

  // When the play button was pressed (the intro's end), once it was.
  std::optional<TimeMs> playPressedAt() const { return playPressedAt_; }

  std::string lastAction;  // the last press or drag begun: the button's or the item's name
  int actions = 0;
  int skipped = 0;

 private:
  struct Event {
    enum Kind { Down, Move, Up } kind;
    display::Point at;
    bool playPress = false;
    std::string label{};
  };

  // A wardrobe item: letters then two digits (tops07, hair03).
  static bool isItemName(const std::string& n) {
    return n.size() > 2 && std::isdigit(static_cast<unsigned char>(n[n.size() - 1])) &&
           std::isdigit(static_cast<unsigned char>(n[n.size() - 2])) &&
           std::isalpha(static_cast<unsigned char>(n[n.size() - 3]));
  }

  static std::optional<display::Point> centre(display::ViewRef v) {
    if (!v || !v.visibleOnStage()) return std::nullopt;
    auto box = v.bounds();
    if (!box) return std::nullopt;
    return display::Point{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
  }

  void press(display::ViewRef v, bool play = false) {
    auto p = centre(v);
    if (!p) {
      ++skipped;
      return;
    }
    ++actions;
    events_.push_back({Event::Move, *p});
    events_.push_back({Event::Down, *p, play, v.name()});  // a press acts on the way down
    events_.push_back({Event::Up, *p});
  }

  void drag(display::ViewRef item, display::ViewRef onto) {
    auto from = centre(item);
    auto to = centre(onto);
    if (!from || !to) {
      ++skipped;
      return;
    }
    ++actions;
    events_.push_back({Event::Down, *from, false, "drag " + item.name()});
    for (int i = 1; i <= 8; ++i) {
      const double t = i / 8.0;
      events_.push_back(
          {Event::Move, {from->x + (to->x - from->x) * t, from->y + (to->y - from->y) * t}});
    }
    events_.push_back({Event::Up, *to});
  }

  // The visible members of the open wardrobe group: items to drag and swatches to press.
  void dressFromOpenGroup(display::ViewRef menu, display::ViewRef doll) {
    std::vector<display::ViewRef> items, swatches;
    for (size_t i = 0; i < menu.childCount(); ++i) {
      display::ViewRef c = menu.childAt(i);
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

  void plan(display::Stage& stage) {
    static const char* const kTabs[] = {"hair_bt",  "hl_bt",    "eye_bt",     "eyeshadow_bt",
                                        "lips_bt",  "tops_bt",  "bottoms_bt", "shoes_bt",
                                        "socks_bt", "dress_bt", "extra_bt",   "skintone_bt"};
    display::ViewRef scene = stage.root().find("@StageRoot");
    if (!scene) return;  // still loading
    if (!started_) {
      started_ = true;
      press(scene.find("@play_mc_189/play_bt"), true);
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

  TimeMs lengthMs_, paceMs_, dragStepMs_;
  std::deque<Event> events_;
  bool started_ = false;
  bool groupOpened_ = false;
  int step_ = 0;
  size_t round_ = 0;
  std::optional<TimeMs> playPressedAt_;
};

}  // namespace dressup::bench

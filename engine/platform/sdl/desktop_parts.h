#pragma once

// Small parts of the desktop's loop: its clock, the work it does between events, and the
// pointer's cursor.

#include <algorithm>
#include <functional>

#include "engine/display/loop.h"
#include "engine/platform/sdl/sdl_handles.h"

namespace dressup::platform::sdl {

// The run's clock: SDL's milliseconds since the loop's time began, or, for a script, virtual time
// that jumps to whatever is due next.
class RunClock {
 public:
  // Goes on from the loop's time.
  void begin(display::TimeMs loopNow, bool virtualTime) {
    virtual_ = virtualTime;
    startTicks_ = SDL_GetTicks64() - static_cast<Uint64>(std::max<display::TimeMs>(0, loopNow));
    virtualNow_ = loopNow;
  }
  display::TimeMs now() const {
    if (virtual_) return virtualNow_;
    return static_cast<display::TimeMs>(SDL_GetTicks64() - startTicks_);
  }
  void jumpTo(display::TimeMs time) { virtualNow_ = std::max(virtualNow_, time); }

 private:
  bool virtual_ = false;
  Uint64 startTicks_ = 0;
  display::TimeMs virtualNow_ = 0;
};

// Work for the time between events (warming the renderer for what may show next), run in slices
// while nothing is due for a while, so that input and ticks wait for one slice at most.
class IdleWork {
 public:
  static constexpr display::TimeMs kSliceMs = 4;

  void set(std::function<bool(display::TimeMs sliceMs)> work) {
    work_ = std::move(work);
    left_ = true;
  }
  // Something changed: what is worth doing next may have as well.
  void lookAgain() { left_ = true; }
  bool left() const { return work_ && left_; }
  // One slice, when `waitMs` (until the next thing due; negative: nothing is) leaves room for it.
  // True when a slice ran.
  bool runSlice(int waitMs) {
    if (!left()) return false;
    if (waitMs >= 0 && waitMs < 2 * kSliceMs) return false;
    left_ = work_(kSliceMs);
    return true;
  }

 private:
  std::function<bool(display::TimeMs)> work_;
  bool left_ = false;
};

// The system's hand over what takes presses, its arrow elsewhere; only the arrow where the
// system has no hand.
class PointerCursor {
 public:
  void open() { hand_.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND)); }
  void show(bool hand) {
    hand = hand && hand_;
    if (hand == handShown_) return;
    handShown_ = hand;
    SDL_SetCursor(hand ? hand_.get() : SDL_GetDefaultCursor());
  }

 private:
  CursorHandle hand_;
  bool handShown_ = false;
};

}  // namespace dressup::platform::sdl

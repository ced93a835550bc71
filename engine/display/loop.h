#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/display/stage.h"

namespace dressup::display {

using TimeMs = int64_t;

struct TimerId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(const TimerId&, const TimerId&) = default;
};

// What a step of the loop left: whether what shows changed since the previous step (input
// delivered between steps counts), and when the next event that may change it is due (as
// nextChangeDueTime()).
struct Step {
  bool changed = false;
  std::optional<TimeMs> nextChangeDue;
};

// Key codes: the two device keys have codes of their own; every other key arrives with the
// backend's key code.
namespace keys {
inline constexpr int kMenu = 0x40000001;
inline constexpr int kBack = 0x40000002;
}  // namespace keys

// The single-threaded event loop. A backend feeds it input and the time in steps; the loop
// delivers one event at a time and each step says whether what shows changed and when the next
// event is due. Time never goes backwards.
class EventLoop {
 public:
  explicit EventLoop(Stage& stage);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  Stage& stage();
  TimeMs now() const;

  // A repeating timer, created stopped. After `repeatCount` ticks (0: without end) it stops for
  // good.
  TimerId createTimer(TimeMs intervalMs, int repeatCount, std::function<void()> onTick);
  void startTimer(TimerId id);  // first tick one interval from now
  void stopTimer(TimerId id);
  int timerTicks(TimerId id) const;

  // A task that runs as a later event (load outcomes), never during this call.
  void post(std::function<void()> task);

  // Application-wide key-down events.
  void setKeyHandler(std::function<void(int keyCode)> handler);

  // Input from the backend, delivered at once as one event each (the loop time stays as it is).
  void keyDown(int keyCode);
  void pointerDown(Point p);
  void pointerMove(Point p);
  void pointerUp(Point p);

  // The one way a program drives the loop: runs every event due by `now` (an earlier time than
  // now() runs what is due now), then says what changed and when to come back.
  Step step(TimeMs now);

  // Runs, in time order and one at a time, every posted task, timer tick and display tick due up
  // to `time`, with now() set to each event's due time; then sets now() to `time`.
  void advanceTo(TimeMs time);
  // When the next event is due: now() for posted tasks, the next timer tick, the next display tick
  // while some view plays (at the frame rate); nullopt when nothing is due.
  std::optional<TimeMs> nextDueTime() const;
  // When the next event that may change what shows is due: as nextDueTime(), but passing over the
  // display ticks at which every playing view moves to a state that draws as its current one and
  // runs no script. A backend may sleep until then: advanceTo() still runs the ticks passed over,
  // in order. The ticks looked ahead are capped, so that a long sleep never leaves a long run of
  // them to catch up with.
  std::optional<TimeMs> nextChangeDueTime() const;

  void setFrameRate(double framesPerSecond);  // display ticks; default: a library's own
  double frameRate() const;

  void requestQuit();
  bool quitRequested() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dressup::display

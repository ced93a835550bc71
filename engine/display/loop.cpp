#include "engine/display/loop.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/stage_impl.h"

namespace dressup::display {
namespace {

bool samePlacement(const Placement& a, const Placement& b) {
  return a.name == b.name && a.symbol == b.symbol && a.matrix == b.matrix && a.color == b.color &&
         a.visible == b.visible;
}

// Two states draw the same when neither has shapes of its own (each state's look is its own) and
// they place the same children the same way: moving between them keeps every child and changes
// no property.
bool drawSame(const StateDef& a, const StateDef& b) {
  return a.look.empty() && b.look.empty() &&
         std::equal(a.children.begin(), a.children.end(), b.children.begin(), b.children.end(),
                    samePlacement);
}

// The first of the next `limit` display ticks at which the view changes what shows: 1 for the
// next tick; nullopt when none of them does.
std::optional<int> ticksUntilChange(const detail::View& v, int limit) {
  if (v.behaviour) return 1;  // its script may run at any state
  const int count = v.stateCount();
  int state = v.state;
  for (int k = 1; k <= limit; ++k) {
    const int next = state % count + 1;
    const StateDef* from = v.stateDef(state);
    const StateDef* to = v.stateDef(next);
    if (!from || !to || !drawSame(*from, *to)) return k;
    state = next;
    if (k >= count) return std::nullopt;  // a whole cycle that never changes
  }
  return std::nullopt;
}

// Ticks looked ahead at most: ten seconds at the default rate.
constexpr int kLookAheadTicks = 240;

}  // namespace

struct EventLoop::Impl {
  // Starting from the current revision means that changes made before the loop existed do not
  // cause a redraw.
  explicit Impl(Stage& s) : stage(s), lastRevision(s.revision()) {}

  struct Timer {
    TimeMs interval = 1;
    int repeatCount = 0;
    int ticks = 0;
    bool running = false;
    bool finished = false;
    TimeMs due = 0;
    std::function<void()> onTick;
  };

  Stage& stage;
  TimeMs now = 0;
  std::deque<Timer> timers;  // TimerId n is timers[n - 1]; a deque keeps them in place
  std::deque<std::function<void()>> tasks;
  std::function<void(int)> keyHandler;
  uint64_t lastRevision;
  bool changedSinceStep = true;  // the first step draws what there is
  bool quit = false;
  bool advancing = false;

  // Display ticks: frame k after `displayBase` is due at displayBase + k periods, rounded, so the
  // rate does not drift with whole milliseconds.
  double fps = kDefaultFrameRate;
  std::optional<TimeMs> displayBase;
  int64_t frame = 0;

  Stage::Impl& s() { return *stage.impl_; }
  const Stage::Impl& s() const { return *stage.impl_; }

  Timer* timer(TimerId id, std::string_view what) {
    // Ids count from 1, so 0 never names a timer; timers are not removed, so an id stays valid as
    // long as the loop.
    if (id.value == 0 || id.value > timers.size()) {
      s().report(std::string(what) + ": no such timer");
      return nullptr;
    }
    return &timers[id.value - 1];
  }

  TimeMs period() const { return static_cast<TimeMs>(std::llround(1000.0 / fps)); }
  TimeMs displayDue() const {
    // At 24 frames a second from base 0 the ticks fall at 42, 83 and 125, where adding a rounded
    // period of 42 would reach 126.
    return *displayBase + static_cast<TimeMs>(std::llround(frame * 1000.0 / fps));
  }

  // The last display tick due at or before `limit`.
  int64_t lastFrameBy(TimeMs limit) const {
    int64_t k =
        static_cast<int64_t>(std::floor(static_cast<double>(limit - *displayBase) * fps / 1000.0));
    while (*displayBase + static_cast<TimeMs>(std::llround((k + 1) * 1000.0 / fps)) <= limit) ++k;
    while (k >= frame && *displayBase + static_cast<TimeMs>(std::llround(k * 1000.0 / fps)) > limit)
      --k;
    return k;
  }

  // Whole loops of ticks that change nothing but looks end where they began, so a long advance
  // passes over them instead of running each: the ticks due up to `limit` less a remainder that
  // runs as usual. Short runs are not worth the look at the tree.
  void skipWholeLoops(TimeMs limit) {
    constexpr int64_t kWorthALook = 256;
    if (!displayBase || displayDue() > limit) return;
    const int64_t due = lastFrameBy(limit) - frame + 1;
    if (due < kWorthALook) return;
    const std::optional<int64_t> loop = stage.loopTicks();
    if (!loop || due < *loop) return;
    frame += due / *loop * *loop;
  }

  // The first tick comes one period after something starts playing; none while nothing plays.
  void syncDisplay() {
    if (!stage.anyPlaying()) {
      displayBase.reset();
    } else if (!displayBase) {
      displayBase = now;
      frame = 1;
    }
  }

  void afterEvent() {
    syncDisplay();
    if (stage.revision() != lastRevision) {
      lastRevision = stage.revision();
      changedSinceStep = true;
    }
  }
};

EventLoop::EventLoop(Stage& stage) : impl_(std::make_unique<Impl>(stage)) {}

EventLoop::~EventLoop() = default;

Stage& EventLoop::stage() {
  return impl_->stage;
}

TimeMs EventLoop::now() const {
  return impl_->now;
}

TimerId EventLoop::createTimer(TimeMs intervalMs, int repeatCount, std::function<void()> onTick) {
  Impl& l = *impl_;
  if (intervalMs < 1 || repeatCount < 0 || !onTick) {
    l.s().report(
        "createTimer: needs an interval of 1 ms or more, a repeat count of 0 or more "
        "and a callback");
    return {};
  }
  // The timer is created stopped, and a repeat count of 0 sets no limit.
  l.timers.push_back({intervalMs, repeatCount, 0, false, false, 0, std::move(onTick)});
  return TimerId{static_cast<uint32_t>(l.timers.size())};
}

void EventLoop::startTimer(TimerId id) {
  Impl::Timer* t = impl_->timer(id, "startTimer");
  if (!t || t->running) return;
  if (t->finished) {
    impl_->s().report("startTimer: the timer has made all its ticks");
    return;
  }
  t->running = true;
  // A restarted timer waits a full interval but keeps its tick count: one with a repeat count of
  // 3, stopped after 1 tick, has 2 left.
  t->due = impl_->now + t->interval;
}

void EventLoop::stopTimer(TimerId id) {
  if (Impl::Timer* t = impl_->timer(id, "stopTimer")) t->running = false;
}

int EventLoop::timerTicks(TimerId id) const {
  const Impl& l = *impl_;
  if (id.value == 0 || id.value > l.timers.size()) return 0;
  return l.timers[id.value - 1].ticks;
}

void EventLoop::post(std::function<void()> task) {
  if (!task) {
    impl_->s().report("post: no task");
    return;
  }
  impl_->tasks.push_back(std::move(task));
}

void EventLoop::setKeyHandler(std::function<void(int keyCode)> handler) {
  impl_->keyHandler = std::move(handler);
}

void EventLoop::keyDown(int keyCode) {
  Impl& l = *impl_;
  if (l.keyHandler) {
    auto handler = l.keyHandler;  // the handler may replace itself
    l.s().runUserCode([&] { handler(keyCode); });
  }
  l.afterEvent();
}

void EventLoop::pointerDown(Point p) {
  impl_->stage.pointerDown(p);
  impl_->afterEvent();
}

void EventLoop::pointerMove(Point p) {
  impl_->stage.pointerMove(p);
  impl_->afterEvent();
}

void EventLoop::pointerUp(Point p) {
  impl_->stage.pointerUp(p);
  impl_->afterEvent();
}

Step EventLoop::step(TimeMs now) {
  advanceTo(std::max(now, impl_->now));
  // A change made outside any event (a view built or set directly) shows as well.
  impl_->afterEvent();
  return {std::exchange(impl_->changedSinceStep, false), nextChangeDueTime()};
}

void EventLoop::advanceTo(TimeMs time) {
  Impl& l = *impl_;
  if (l.advancing) {
    l.s().report("advanceTo: called from inside an event; ignored");
    return;
  }
  l.advancing = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{l.advancing};
  if (time < l.now) time = l.now;  // time never goes backwards
  l.syncDisplay();
  for (;;) {
    // Posted tasks are due when posted, which is never after now.
    if (!l.tasks.empty()) {
      auto task = std::move(l.tasks.front());
      l.tasks.pop_front();
      l.s().runUserCode([&] { task(); });
      l.afterEvent();
      continue;
    }
    Impl::Timer* next = nullptr;
    for (auto& t : l.timers) {
      if (t.running && t.due <= time && (!next || t.due < next->due)) next = &t;
    }
    // A tick due with a timer comes after it.
    l.skipWholeLoops(next ? std::min(time, next->due - 1) : time);
    bool display = l.displayBase && l.displayDue() <= time && (!next || l.displayDue() < next->due);
    if (display) {
      l.now = l.displayDue();
      ++l.frame;
      l.stage.tick();
      l.afterEvent();
    } else if (next) {
      l.now = next->due;
      ++next->ticks;
      if (next->repeatCount > 0 && next->ticks >= next->repeatCount) {
        next->running = false;
        next->finished = true;
      } else {
        next->due += next->interval;
      }
      l.s().runUserCode([&] { next->onTick(); });
      l.afterEvent();
    } else {
      break;
    }
  }
  l.now = time;
}

std::optional<TimeMs> EventLoop::nextDueTime() const {
  const Impl& l = *impl_;
  if (!l.tasks.empty()) return l.now;
  std::optional<TimeMs> due;
  for (const auto& t : l.timers) {
    if (t.running && (!due || t.due < *due)) due = t.due;
  }
  if (l.stage.anyPlaying()) {
    // Without a base yet, this is the time the first tick gets if syncDisplay sets the base now.
    TimeMs display = l.displayBase ? l.displayDue() : l.now + l.period();
    if (!due || display < *due) due = display;
  }
  return due;
}

std::optional<TimeMs> EventLoop::nextChangeDueTime() const {
  const Impl& l = *impl_;
  if (!l.tasks.empty() || !l.stage.anyPlaying()) return nextDueTime();
  std::optional<TimeMs> due;
  for (const auto& t : l.timers) {
    if (t.running && (!due || t.due < *due)) due = t.due;
  }
  int ticks = kLookAheadTicks;
  std::vector<ViewId> pending{l.s().root};
  while (!pending.empty() && ticks > 1) {
    const detail::View& v = *l.s().get(pending.back());
    pending.pop_back();
    if (v.moves()) ticks = std::min(ticks, ticksUntilChange(v, ticks).value_or(ticks));
    pending.insert(pending.end(), v.children.begin(), v.children.end());
  }
  // Frame k after the base is due at base + k periods; with no base yet the first tick is one
  // period from now.
  const TimeMs base = l.displayBase ? *l.displayBase : l.now;
  const int64_t frame = (l.displayBase ? l.frame : 1) + ticks - 1;
  const TimeMs display = base + static_cast<TimeMs>(std::llround(frame * 1000.0 / l.fps));
  if (!due || display < *due) due = display;
  return due;
}

void EventLoop::setFrameRate(double framesPerSecond) {
  Impl& l = *impl_;
  if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond) ||
      framesPerSecond > kMaxFrameRate) {
    l.s().report("setFrameRate: needs a rate above 0 and at most " +
                 std::to_string(static_cast<int>(kMaxFrameRate)) + " frames a second");
    return;
  }
  if (l.displayBase) {  // the tick already due stays; the ones after it follow the new rate
    l.displayBase = l.displayDue();
    l.frame = 0;
  }
  l.fps = framesPerSecond;
}

double EventLoop::frameRate() const {
  return impl_->fps;
}

void EventLoop::requestQuit() {
  // Only records the request: advanceTo does not look at it and still delivers what is due.
  impl_->quit = true;
}

bool EventLoop::quitRequested() const {
  return impl_->quit;
}

}  // namespace dressup::display

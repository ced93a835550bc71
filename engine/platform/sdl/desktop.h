#pragma once

// The desktop backend: one full-screen SDL window at the screen's pixel size, the game drawn
// 1:1 from its top-left corner, mouse and touch as one pointer, the keyboard, the mixer, the
// save dialogs it is given, and an event loop that sleeps until the next input, timer or display
// tick and presents only what changed. Leaves out: window modes other than full screen, a second
// pointer, text input.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/loop.h"
#include "engine/platform/sdl/polled_save_dialogs.h"
#include "engine/platform/services.h"
#include "engine/render/renderer.h"

namespace dressup::platform::sdl {

struct DesktopOptions {
  std::string title = "Dress-up";
  bool placeholderAds = false;          // stand-ins for the banner and the interstitials
  std::filesystem::path installFolder;  // empty: the program's own folder
  // A window of this size in window units, at the display's pixel density, instead of full
  // screen: for a host that gives the game an area of its own (a page in a browser).
  std::optional<ScreenSize> windowSize;
  // The full-screen window's size where the display cannot tell its own: the game's screen.
  ScreenSize fallbackScreen{1, 1};
  // The desktop program's save dialogs; they outlive the Desktop.
  PolledSaveDialogs* desktopSaveDialogs = nullptr;
  // Services that such a host gives instead of the desktop's own.
  SaveDialogs* saveDialogs = nullptr;
  Host* host = nullptr;
  // The sound device and the hand cursor are opened once the first frame is on the screen rather
  // than before it: where there is no sound card, opening a device can take long. A sound played
  // meanwhile starts then.
  bool devicesAfterFirstFrame = false;
};

// A run in virtual time, for benchmarks: instead of sleeping, the clock jumps to the next due
// event or to the next time the script wants to act. Everything else (drawing, presenting,
// sound, dialogs) stays as in a real run.
class Script {
 public:
  virtual ~Script() = default;
  // Feeds the input due at `now` into the loop; returns when to be called next, or nullopt to
  // end the run.
  virtual std::optional<display::TimeMs> act(display::EventLoop& loop, display::TimeMs now) = 0;
};

class Desktop {
 public:
  // Opens the window and the sound device. Null, with the reason in `error`, where there is no
  // display to show a window on (the offscreen and dummy drivers count as none).
  static std::unique_ptr<Desktop> open(const DesktopOptions& options, std::string& error);

  // open() in two halves, for a program that starts its game while the window opens. The first
  // starts the renderer probe's child and makes the services, and starts nothing of SDL's: from
  // here on the program may start threads. Until openWindow() has returned, the services take
  // calls from one thread at a time and the application's must not be called (the program gives
  // the game a stand-in); sounds are held. Null, with the reason, where the options lack a part.
  static std::unique_ptr<Desktop> create(const DesktopOptions& options, std::string& error);
  // The second half: SDL, the window and the way to draw in it; false with the reason as open()
  // gives it. Before the window is asked for, `screenKnown` is told, once, the pixel size the
  // full-screen window will have as the display gives it: none where the display does not tell,
  // for a window of a given size, or where SDL reaches no display. It is called on every path,
  // so that a thread that waits for it is never left waiting.
  bool openWindow(std::string& error,
                  const std::function<void(std::optional<ScreenSize>)>& screenKnown = {});
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  Services services();

  // Runs until the game quits or the window is closed; returns the exit status.
  int run(display::EventLoop& loop, render::Renderer& renderer, Script* script = nullptr);

  // For hosts that run the loop themselves (a browser calls it once per animation frame): takes
  // the input that has arrived, runs every event due by now, draws what changed and returns at
  // once. False when the run is over (the game quit or the window closed).
  bool step(display::EventLoop& loop, render::Renderer& renderer);

  // What the renderer's look cache may take at most, from the machine's memory.
  size_t memoryForLooks() const;

  // Called after each presented frame.
  void setPresentHook(std::function<void()> hook);

  // Shows a message box beside the window (one at most; false when there already is one, or on a
  // page, which shows its own): for a reason the player must read. The loop goes on; closing the
  // box ends the run.
  bool showNotice(std::string title, std::string text);

  // Work for the time between events (warming the renderer for what may show next): called with
  // a slice in ms while nothing is due for a while, until it returns false; called again after
  // input or a change on the stage.
  void setIdleWork(std::function<bool(display::TimeMs sliceMs)> work);
  // For hosts that run the loop themselves: one slice of the idle work, when `waitMs` (until the
  // next thing due; negative: nothing is) leaves room for it. True when a slice ran.
  bool runIdleSlice(int waitMs);
  bool idleWorkLeft() const;

 private:
  struct Impl;
  explicit Desktop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// SDL key codes onto the game's: the Menu and Application keys are the menu key, AC Back is the
// back key, every other key keeps its SDL code.
int gameKeyCode(int32_t sdlKeyCode);

}  // namespace dressup::platform::sdl

#include "engine/platform/sdl/desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/platform/jpeg/jpeg_encoder.h"
#include "engine/platform/sdl/desktop_parts.h"
#include "engine/platform/sdl/desktop_services.h"
#include "engine/platform/sdl/held_audio.h"
#include "engine/platform/sdl/input_translator.h"
#include "engine/platform/sdl/mixer_audio.h"
#ifndef __EMSCRIPTEN__
#include "engine/platform/sdl/notice_box.h"
#endif
#include "engine/platform/sdl/presenter_choice.h"
#include "engine/platform/sdl/quit_signals.h"
#include "engine/platform/sdl/renderer_probe.h"
#include "engine/platform/sdl/screen_presenter.h"
#include "engine/platform/sdl/sdl_handles.h"

namespace dressup::platform::sdl {

using display::TimeMs;

int gameKeyCode(int32_t sdlKeyCode) {
  switch (sdlKeyCode) {
    case SDLK_MENU:
    case SDLK_APPLICATION:
      return display::keys::kMenu;
    case SDLK_AC_BACK:
      return display::keys::kBack;
    default:
      return sdlKeyCode;
  }
}

namespace {

// Also covers the early returns of open(): dropping the half-built Impl releases its handles and
// then shuts SDL down.
struct SdlQuitAtEnd {
  ~SdlQuitAtEnd() { SDL_Quit(); }
};

// Windows open on these drivers without an error, so open() has to recognise them by name.
bool drawsNothing(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

// Why SDL ended up on a driver that shows nothing.
std::string whyNoDisplay(std::string_view driver) {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // A driver that was asked for by name and draws nowhere is the cause itself; the display
  // variables have no part in it then.
  if (asked && *asked && drawsNothing(asked)) {
    return "the video driver \"" + std::string(driver) + "\" shows nothing";
  }
  // With DISPLAY set to :1 and WAYLAND_DISPLAY to wayland-0 the text ends in ":1" (DISPLAY) nor
  // "wayland-0" (WAYLAND_DISPLAY). A variable that is set but empty counts as unset.
  std::string named;
  if (x11 && *x11) named = std::string("\"") + x11 + "\" (DISPLAY)";
  if (wayland && *wayland) {
    named += (named.empty() ? "\"" : " nor \"") + std::string(wayland) + "\" (WAYLAND_DISPLAY)";
  }
  if (named.empty()) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return "cannot reach the display " + named;
}

// Where the window opens. A full-screen window is asked for over the whole display: full screen
// is the window manager's to grant, and with none (a kiosk, a bare X server) or one that ignores
// the request, the window keeps the size it was created with. A window of a given size is
// centred, but never placed off the screen's top-left corner.
SDL_Rect windowPlace(const std::optional<ScreenSize>& size, ScreenSize fallback) {
  SDL_Rect screen{};
  const bool known = SDL_GetDisplayBounds(0, &screen) == 0;
  if (!size) {
    if (known) return screen;
    return {SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, std::max(1, fallback.width),
            std::max(1, fallback.height)};
  }
  const int w = std::max(1, size->width), h = std::max(1, size->height);
  if (!known) return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h};
  return {screen.x + std::max(0, (screen.w - w) / 2), screen.y + std::max(0, (screen.h - h) / 2), w,
          h};
}

void setHints() {
  // A full-screen window that loses focus to the save dialog stays on screen.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The click that gives the window focus is a click in the game as well.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
}

// The program's own folder, as SDL finds it.
std::filesystem::path basePath() {
  std::filesystem::path folder = ".";
  if (char* base = SDL_GetBasePath()) {
    folder = base;
    SDL_free(base);
  }
  return folder;
}

}  // namespace

struct Desktop::Impl {
  class DesktopApplication final : public Application {
   public:
    explicit DesktopApplication(Impl& d) : d_(d) {}
    void enterInteractiveFullScreen() override {
      // A window that its host sized stays as it is.
      if (d_.windowed) return;
      // The window opens full screen; this keeps it so if something took it out.
      if (!(SDL_GetWindowFlags(d_.window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_SetWindowFullscreen(d_.window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
    }
    ScreenSize stageSize() const override { return d_.pixelSize(); }
    std::filesystem::path installFolder() const override { return d_.installFolder; }
    void quit() override { quitting_ = true; }
    bool quitting() const override { return quitting_; }

   private:
    Impl& d_;
    bool quitting_ = false;
  };

  SdlQuitAtEnd sdlQuit;  // first member: runs last
  RendererProbe probe;   // until the presenter takes it
  SubsystemGuard video;
  QuitOnSignals quitSignals;  // after video: it routes to SDL's own handler
  WindowHandle window;
#ifndef __EMSCRIPTEN__
  std::unique_ptr<NoticeBox> notice;  // before SDL goes: its closing is a quit event
#endif
  std::unique_ptr<ScreenPresenter> presenter;
  PointerCursor cursor;

  std::string title;
  std::optional<ScreenSize> windowSize;
  ScreenSize fallbackScreen;
  std::filesystem::path installFolder;
  bool windowed = false;
  SaveDialogs* hostDialogs = nullptr;
  PolledSaveDialogs* dialogs = nullptr;
  Host* hostServices = nullptr;
  DesktopApplication app{*this};
  std::unique_ptr<MixerAudio> audio;  // opened once there is a window, or a first frame
  HeldAudio sounds;                   // the game's: holds its plays until the device is open
  bool devicesAfterFirstFrame = false;
  DesktopAds ads;
  TurboJpegEncoder jpeg;
  StandaloneHost host;
  StderrLog log;
  StderrErrorReport errors;
  SeededRandom random;
  std::unique_ptr<InputTranslator> input;

  std::function<void()> presentHook;
  IdleWork idle;
  Script* script = nullptr;
  RunClock clock;
  bool running = false;  // between begin() and end() of a run

  bool windowClosed = false;
  bool drawPending = true;  // what shows changed since the last frame was shown

  explicit Impl(bool placeholderAds) : ads(placeholderAds) {}

  void openDevices() {
    if (audio) return;
    audio = std::make_unique<MixerAudio>();
    sounds.attach(*audio);
    cursor.open();
  }

  // A frame is on the screen.
  void shown() {
    drawPending = false;
    if (presentHook) presentHook();
    openDevices();
  }

  ScreenSize pixelSize() const {
    return presenter ? presenter->pixelSize() : ScreenSize{0, 0};
  }

  TimeMs now() const {
    return clock.now();
  }

  bool done(const display::EventLoop& loop) const {
    return windowClosed || app.quitting() || loop.quitRequested();
  }

  // One step of the loop; a change is drawn at the next frame and may change what to warm.
  void step(display::EventLoop& loop) {
    if (loop.step(now()).changed) {
      drawPending = true;
      idle.lookAgain();
    }
  }

  void takeArrivedInput(display::EventLoop& loop) {
    SDL_Event e;
    while (!done(loop) && SDL_PollEvent(&e)) handle(e, loop);
  }

  void handle(const SDL_Event& e, display::EventLoop& loop) {
    // Timers and ticks due before this input come first.
    step(loop);
    const InputTranslator::Outcome out = input->handle(e, loop);
    windowClosed = windowClosed || out.closed;
    if (out.windowResized) {
      presenter->windowResized();
    } else if (out.windowChanged) {
      presenter->windowChanged();
    }
    // Input may have changed what the next screen is; look again when idle.
    idle.lookAgain();
  }

  void drawAndPresent(display::Stage& stage, render::Renderer& r) {
    const ScreenPresenter::Outcome out = presenter->update(stage, r, drawPending, ads.showing());
    if (out == ScreenPresenter::Outcome::NoFrame) {
      // Drawn once there are pixels, unless nothing ever can be.
      windowClosed = windowClosed || presenter->failed();
      return;
    }
    if (out == ScreenPresenter::Outcome::Shown) {
      shown();
    } else {
      drawPending = false;
    }
  }

  void showCursor(const display::Stage& stage) {
    cursor.show(stage.handCursorUnderPointer() && !ads.showing().interstitial);
  }

  // How long the loop may sleep: until the next due event that may change what shows (ticks that
  // repeat a look run when it wakes), polling an open save dialog.
  int waitMs(const display::EventLoop& loop) const {
    int wait = -1;  // nothing due: sleep until input
    if (const auto due = loop.nextChangeDueTime()) {
      const TimeMs left = *due - now();
      wait = static_cast<int>(std::clamp<TimeMs>(left, 0, 1 << 30));
    }
    if (dialogs && dialogs->busy()) {
      const int interval = dialogs->pollIntervalMs();
      wait = wait < 0 ? interval : std::min(wait, interval);
    }
    return wait;
  }

  void begin(display::EventLoop& loop) {
    clock.begin(loop.now(), script != nullptr);
    running = true;
  }

  void end() {
    input->stopCapture();
    running = false;
  }

  // What every run does between its waits: the events due by now, the input that has arrived
  // (when `takeInput`), the script's turn in virtual time, then a frame if anything changed.
  // False when the run is over.
  bool turn(display::EventLoop& loop, render::Renderer& r, bool takeInput,
            std::optional<TimeMs>& scriptDue) {
    if (dialogs) dialogs->poll();
    step(loop);
    if (takeInput) {
      takeArrivedInput(loop);
      step(loop);
    }
    if (script && scriptDue && *scriptDue <= now()) {
      scriptDue = script->act(loop, now());
      if (!scriptDue) return false;
      step(loop);
    }
    if (done(loop)) return false;
    drawAndPresent(loop.stage(), r);
    showCursor(loop.stage());
    return true;
  }

  bool step(display::EventLoop& loop, render::Renderer& r) {
    if (!running) begin(loop);
    std::optional<TimeMs> noScript;
    if (turn(loop, r, true, noScript)) return true;
    end();
    return false;
  }

  int run(display::EventLoop& loop, render::Renderer& r) {
    begin(loop);
    std::optional<TimeMs> scriptDue = script ? std::optional<TimeMs>(now()) : std::nullopt;
    while (turn(loop, r, false, scriptDue)) {
      if (script) {
        // Virtual time: take what input there is, use the idle time, then jump to the next
        // thing due.
        takeArrivedInput(loop);
        std::optional<TimeMs> next = loop.nextDueTime();
        if (!next || *scriptDue < *next) next = scriptDue;
        if (idle.runSlice(static_cast<int>(std::min<TimeMs>(*next - now(), 1 << 30)))) continue;
        clock.jumpTo(*next);
        continue;
      }
      const int wait = waitMs(loop);
      if (idle.runSlice(wait)) {
        takeArrivedInput(loop);
        continue;
      }
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, wait)) {
        handle(e, loop);
        takeArrivedInput(loop);
      }
    }
    end();
    return presenter->failed() ? 1 : 0;
  }
};

std::unique_ptr<Desktop> Desktop::open(const DesktopOptions& options, std::string& error) {
  std::unique_ptr<Desktop> desktop = create(options, error);
  if (!desktop || !desktop->openWindow(error)) return nullptr;
  return desktop;
}

std::unique_ptr<Desktop> Desktop::create(const DesktopOptions& options, std::string& error) {
  setHints();  // the probe's child sees them too
  if (!options.saveDialogs && !options.desktopSaveDialogs) {
    error = "no save dialogs given";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(options.placeholderAds);
  // Which renderer SDL picks is asked in a child process while this one opens its window. It must
  // start before SDL does (the child needs a display connection of its own) and before anything
  // starts a thread.
  impl->probe = RendererProbe::start();
  impl->title = options.title;
  impl->windowSize = options.windowSize;
  impl->fallbackScreen = options.fallbackScreen;
  impl->windowed = options.windowSize.has_value();
  impl->hostDialogs = options.saveDialogs;
  impl->dialogs = options.desktopSaveDialogs;
  impl->hostServices = options.host;
  impl->devicesAfterFirstFrame = options.devicesAfterFirstFrame;
  impl->installFolder = options.installFolder.empty() ? basePath() : options.installFolder;
  return std::unique_ptr<Desktop>(new Desktop(std::move(impl)));
}

bool Desktop::openWindow(std::string& error,
                         const std::function<void(std::optional<ScreenSize>)>& screenKnown) {
  // Told once on every path, the size where it is known.
  struct Tell {
    const std::function<void(std::optional<ScreenSize>)>& to;
    bool told = false;
    void operator()(std::optional<ScreenSize> size) {
      if (told) return;
      told = true;
      if (to) to(size);
    }
    ~Tell() { (*this)(std::nullopt); }
  } tell{screenKnown};
  Impl& d = *impl_;
  d.video = SubsystemGuard(SDL_INIT_VIDEO);
  if (!d.video) {
    error = std::string("no display to open the game window on (") + SDL_GetError() +
            "); start it from a desktop session";
    return false;
  }
  d.quitSignals.install();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || drawsNothing(driver)) {
    // SDL falls back to a driver that draws nowhere when it reaches no display server.
    error = std::string("no display to open the game window on (") +
            whyNoDisplay(driver ? driver : "none") + "); start it from a desktop session";
    return false;
  }
  // A full-screen window takes the display's mode.
  SDL_DisplayMode mode{};
  if (!d.windowed && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    tell(ScreenSize{mode.w, mode.h});
  } else {
    tell(std::nullopt);
  }
  const SDL_Rect place = windowPlace(d.windowSize, d.fallbackScreen);
  d.window.reset(SDL_CreateWindow(
      d.title.c_str(), place.x, place.y, place.w, place.h,
      (d.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!d.window) {
    error = std::string("cannot open the game window: ") + SDL_GetError();
    return false;
  }
  // The first frame is drawn while the child still works: the way it is shown waits for it.
  d.presenter = openPresenter(
      d.window.get(), std::move(d.probe), [&d](std::string_view line) { d.log.write(line); },
      error);
  if (!d.presenter) return false;
  d.input =
      std::make_unique<InputTranslator>(d.window.get(), d.ads, [&d] { return d.pixelSize(); });
  SDL_StopTextInput();  // keys only; no input method
  if (!d.devicesAfterFirstFrame) d.openDevices();
  return true;
}

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
Desktop::~Desktop() = default;

Services Desktop::services() {
  Impl& d = *impl_;
  SaveDialogs& dialogs = d.hostDialogs ? *d.hostDialogs : *d.dialogs;
  Host& host = d.hostServices ? *d.hostServices : d.host;
  return Services{d.app, d.sounds, d.ads, d.jpeg, dialogs, host, d.log, d.errors, d.random};
}

int Desktop::run(display::EventLoop& loop, render::Renderer& renderer, Script* script) {
  impl_->script = script;
  return impl_->run(loop, renderer);
}

// Drops the script of an earlier run(), so that now() reads the real clock.
bool Desktop::step(display::EventLoop& loop, render::Renderer& renderer) {
  impl_->script = nullptr;
  return impl_->step(loop, renderer);
}

// An empty function removes the hook.
void Desktop::setPresentHook(std::function<void()> hook) {
  impl_->presentHook = std::move(hook);
}

size_t Desktop::memoryForLooks() const {
  // An eighth of the memory, never under the renderer's floor nor over 1 GiB.
  const size_t mib = static_cast<size_t>(std::max(0, SDL_GetSystemRAM()));
  return std::clamp<size_t>((mib << 20) / 8, render::kMinCacheBytes, size_t{1} << 30);
}

bool Desktop::showNotice(std::string title, std::string text) {
#ifdef __EMSCRIPTEN__
  (void)title, (void)text;
  return false;
#else
  if (impl_->notice) return false;
  impl_->notice = std::make_unique<NoticeBox>(std::move(title), std::move(text));
  return true;
#endif
}

void Desktop::setIdleWork(std::function<bool(display::TimeMs)> work) {
  impl_->idle.set(std::move(work));
}

bool Desktop::runIdleSlice(int waitMs) {
  return impl_->idle.runSlice(waitMs);
}

bool Desktop::idleWorkLeft() const {
  return impl_->idle.left();
}

}  // namespace dressup::platform::sdl

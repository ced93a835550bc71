#include "engine/platform/sdl/desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/platform/jpeg/jpeg_encoder.h"
#include "engine/platform/sdl/ad_placeholders.h"
#include "engine/platform/sdl/desktop_services.h"
#include "engine/platform/sdl/mixer_audio.h"
#include "engine/platform/sdl/save_dialog.h"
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

struct SdlQuitAtEnd {
  ~SdlQuitAtEnd() { SDL_Quit(); }
};

bool drawsNothing(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

}  // namespace

struct Desktop::Impl {
  class DesktopApplication final : public Application {
   public:
    explicit DesktopApplication(Impl& d) : d_(d) {}
    void enterInteractiveFullScreen() override {
      // The window opens full screen; this keeps it so if something took it out.
      if (!(SDL_GetWindowFlags(d_.window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_SetWindowFullscreen(d_.window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
    }
    // Frames are always drawn from the window's top-left corner, one stage pixel on one
    // drawable pixel: there is nothing to align and nothing to switch off.
    void alignTopLeft() override {}
    void disableStageScaling() override {}
    ScreenSize stageSize() const override { return d_.drawableSize(); }
    std::filesystem::path installFolder() const override { return d_.installFolder; }
    void quit() override { quitting_ = true; }
    bool quitting() const override { return quitting_; }

   private:
    Impl& d_;
    bool quitting_ = false;
  };

  SdlQuitAtEnd sdlQuit;  // first member: runs last
  SubsystemGuard video;
  WindowHandle window;
  RendererHandle renderer;
  TextureHandle texture;
  std::unique_ptr<render::Image> frame;
  CursorHandle handCursor;
  bool handShown = false;

  std::filesystem::path installFolder;
  DesktopApplication app{*this};
  std::unique_ptr<MixerAudio> audio;  // opened once there is a window
  DesktopAds ads;
  TurboJpegEncoder jpeg;
  ChildSaveDialogs dialogs;
  StandaloneHost host;
  StderrLog log;
  StderrErrorReport errors;
  SeededRandom random;

  std::function<void()> presentHook;
  Script* script = nullptr;
  Uint64 startTicks = 0;
  TimeMs virtualNow = 0;

  bool windowClosed = false;
  bool pointerPressed = false;
  display::Point lastPointer;
  bool swallowRelease = false;  // the press closed an ad placeholder
  bool presentAgain = true;
  bool drawPending = true;
  uint64_t drawnRevision = 0;
  AdPlaceholders presentedAds;

  explicit Impl(bool placeholderAds) : ads(placeholderAds) {}

  ScreenSize drawableSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer.get(), &w, &h);
    return {w, h};
  }

  TimeMs now() const {
    if (script) return virtualNow;
    return static_cast<TimeMs>(SDL_GetTicks64() - startTicks);
  }

  display::Point toStage(int x, int y) const {
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window.get(), &windowW, &windowH);
    const ScreenSize pixels = drawableSize();
    const double sx = windowW > 0 ? static_cast<double>(pixels.width) / windowW : 1;
    const double sy = windowH > 0 ? static_cast<double>(pixels.height) / windowH : 1;
    return {x * sx, y * sy};
  }

  bool done(const display::EventLoop& loop) const {
    return windowClosed || app.quitting() || loop.quitRequested();
  }

  void releasePointer(display::EventLoop& loop) {
    if (!pointerPressed) return;
    pointerPressed = false;
    SDL_CaptureMouse(SDL_FALSE);
    loop.pointerUp(lastPointer);
  }

  void handle(const SDL_Event& e, display::EventLoop& loop) {
    // Timers and ticks due before this input come first.
    loop.advanceTo(std::max(now(), loop.now()));
    switch (e.type) {
      case SDL_QUIT:
        windowClosed = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_EXPOSED:
            presentAgain = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // The release may never come to a window without focus; end the press here.
            releasePointer(loop);
            break;
        }
        break;
      case SDL_MOUSEMOTION:
        // Touches arrive as mouse events too (SDL makes them from the first finger only), so
        // finger events are not read: one tap acts once.
        if (ads.showing().interstitial) break;
        lastPointer = toStage(e.motion.x, e.motion.y);
        loop.pointerMove(lastPointer);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT || pointerPressed) break;
        if (ads.pressed()) {
          swallowRelease = true;
          break;
        }
        lastPointer = toStage(e.button.x, e.button.y);
        pointerPressed = true;
        SDL_CaptureMouse(SDL_TRUE);  // the release arrives even outside the window
        loop.pointerDown(lastPointer);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        if (swallowRelease) {
          swallowRelease = false;
          break;
        }
        lastPointer = toStage(e.button.x, e.button.y);
        releasePointer(loop);
        break;
      case SDL_KEYDOWN:
        loop.keyDown(gameKeyCode(e.key.keysym.sym));
        break;
    }
  }

  bool fitFrameToWindow(render::Renderer& r) {
    const ScreenSize size = drawableSize();
    if (size.width <= 0 || size.height <= 0) return false;
    if (frame && frame->width() == size.width && frame->height() == size.height) return true;
    texture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, size.width, size.height));
    if (!texture) {
      std::fprintf(stderr, "display: cannot create the screen texture: %s\n", SDL_GetError());
      frame.reset();
      return false;
    }
    frame = std::make_unique<render::Image>(size.width, size.height);
    r.invalidateAll();
    drawPending = true;
    return true;
  }

  void upload(const render::IntRect& damage) {
    SDL_Rect box{damage.x, damage.y, damage.width, damage.height};
    const SDL_Rect all{0, 0, frame->width(), frame->height()};
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&box, &all, &clipped)) return;
    const uint8_t* first = frame->pixels() + static_cast<size_t>(clipped.y) * frame->stride() +
                           static_cast<size_t>(clipped.x) * 4;
    SDL_UpdateTexture(texture.get(), &clipped, first, frame->stride());
  }

  void drawAndPresent(display::Stage& stage, render::Renderer& r) {
    if (!fitFrameToWindow(r)) return;
    bool present = presentAgain;
    if (drawPending || stage.revision() != drawnRevision) {
      drawPending = false;
      drawnRevision = stage.revision();
      render::FrameStats stats = r.drawFrame(stage, *frame);
      if (stats.drew) {
        for (const render::IntRect& d : stats.damage) upload(d);
        present = true;
      }
    }
    if (ads.showing() != presentedAds) present = true;
    if (!present) return;
    // The back buffer is undefined after a present, so every frame copies the whole texture;
    // only the damaged part was uploaded.
    SDL_RenderCopy(renderer.get(), texture.get(), nullptr, nullptr);
    presentedAds = ads.showing();
    drawAdPlaceholders(renderer.get(), frame->width(), frame->height(), presentedAds);
    SDL_RenderPresent(renderer.get());
    presentAgain = false;
    if (presentHook) presentHook();
  }

  void showCursor(const display::Stage& stage) {
    const bool hand = handCursor && stage.handCursorUnderPointer() && !ads.showing().interstitial;
    if (hand == handShown) return;
    handShown = hand;
    SDL_SetCursor(hand ? handCursor.get() : SDL_GetDefaultCursor());
  }

  // How long the loop may sleep: until the next due event, polling an open save dialog.
  int waitMs(const display::EventLoop& loop) const {
    int wait = -1;  // nothing due: sleep until input
    if (const auto due = loop.nextDueTime()) {
      const TimeMs left = *due - now();
      wait = static_cast<int>(std::clamp<TimeMs>(left, 0, 1 << 30));
    }
    if (dialogs.busy()) {
      wait = wait < 0 ? ChildSaveDialogs::kPollIntervalMs
                      : std::min(wait, ChildSaveDialogs::kPollIntervalMs);
    }
    return wait;
  }

  int run(display::EventLoop& loop, render::Renderer& r) {
    loop.setRedrawHook([this] { drawPending = true; });
    startTicks = SDL_GetTicks64() - static_cast<Uint64>(std::max<TimeMs>(0, loop.now()));
    virtualNow = loop.now();
    std::optional<TimeMs> scriptDue = script ? std::optional<TimeMs>(virtualNow) : std::nullopt;
    SDL_Event e;
    while (true) {
      dialogs.poll();
      loop.advanceTo(std::max(now(), loop.now()));
      if (script && scriptDue && *scriptDue <= now()) {
        scriptDue = script->act(loop, now());
        if (!scriptDue) break;
      }
      if (done(loop)) break;
      drawAndPresent(loop.stage(), r);
      showCursor(loop.stage());

      if (script) {
        // Virtual time: take what input there is, then jump to the next thing due.
        while (SDL_PollEvent(&e) && !done(loop)) handle(e, loop);
        std::optional<TimeMs> next = loop.nextDueTime();
        if (!next || *scriptDue < *next) next = scriptDue;
        virtualNow = std::max(virtualNow, *next);
        continue;
      }
      if (SDL_WaitEventTimeout(&e, waitMs(loop))) {
        do {
          handle(e, loop);
        } while (!done(loop) && SDL_PollEvent(&e));
      }
    }
    loop.setRedrawHook({});
    SDL_CaptureMouse(SDL_FALSE);
    return 0;
  }
};

std::unique_ptr<Desktop> Desktop::open(const DesktopOptions& options, std::string& error) {
  // A full-screen window that loses focus to the save dialog stays on screen.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The click that gives the window focus is a click in the game as well.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");

  auto impl = std::make_unique<Impl>(options.placeholderAds);
  impl->video = SubsystemGuard(SDL_INIT_VIDEO);
  if (!impl->video) {
    error = std::string("no display to open the game window on (") + SDL_GetError() +
            "); start it from a desktop session";
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || drawsNothing(driver)) {
    // SDL falls back to a driver that draws nowhere when it finds no display server.
    const bool noServer = !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
    error = std::string("no display to open the game window on (") +
            (noServer ? std::string("neither DISPLAY nor WAYLAND_DISPLAY is set")
                      : std::string("the video driver \"") + (driver ? driver : "none") +
                            "\" shows nothing") +
            "); start it from a desktop session";
    return nullptr;
  }
  impl->window.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED, 800, 664,
                                      SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!impl->window) {
    error = std::string("cannot open the game window: ") + SDL_GetError();
    return nullptr;
  }
  impl->renderer.reset(SDL_CreateRenderer(impl->window.get(), -1, 0));
  if (!impl->renderer) {
    error = std::string("cannot draw in the game window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_StopTextInput();  // keys only; no input method
  impl->audio = std::make_unique<MixerAudio>();
  impl->handCursor.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND));  // null where none

  impl->installFolder = options.installFolder;
  if (impl->installFolder.empty()) {
    if (char* base = SDL_GetBasePath()) {
      impl->installFolder = base;
      SDL_free(base);
    } else {
      impl->installFolder = ".";
    }
  }
  return std::unique_ptr<Desktop>(new Desktop(std::move(impl)));
}

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Desktop::~Desktop() = default;

Services Desktop::services() {
  Impl& d = *impl_;
  return Services{d.app, *d.audio, d.ads, d.jpeg, d.dialogs, d.host, d.log, d.errors, d.random};
}

int Desktop::run(display::EventLoop& loop, render::Renderer& renderer, Script* script) {
  impl_->script = script;
  return impl_->run(loop, renderer);
}

void Desktop::setPresentHook(std::function<void()> hook) {
  impl_->presentHook = std::move(hook);
}

}  // namespace dressup::platform::sdl

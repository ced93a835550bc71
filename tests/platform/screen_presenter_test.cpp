// The window-surface presenter through drags, a banner, an interstitial, an uncovered window, the
// ads going away and a resize: after every update the window's pixels must equal a whole frame
// drawn afresh with the placeholders over it. On SDL's dummy video driver, whose window surface
// has the frame's layout (frames are drawn in place), and on pixels of the test's own, in
// another layout (SDL's converting blit) and in the frame's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/sdl/ad_placeholders.h"
#include "engine/platform/sdl/presenter_choice.h"
#include "engine/platform/sdl/screen_presenter.h"
#include "engine/platform/sdl/sdl_handles.h"
#include "engine/platform/sdl/surface_presenter.h"
#include "engine/render/renderer.h"
#include "tests/render/fixtures.h"

namespace dressup::platform::sdl {
namespace {

using namespace render::testing;

// Pixels of a test's own in any 32-bit layout, standing in for a window's.
class OwnPixels final : public WindowPixels {
 public:
  explicit OwnPixels(Uint32 format) : format_(format) {}
  // The old pixels go first, so that the new ones may well take their place.
  void make(int w, int h) {
    surface_.reset();
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format_));
  }
  SDL_Surface* surface() override { return surface_.get(); }
  void show(const std::vector<SDL_Rect>&) override {}

 private:
  Uint32 format_;
  SurfaceHandle surface_;
};

// A backdrop that fills the screen, an opaque card and a see-through disc to drag about.
LibraryPtr scene() {
  return makeLibrary({
      viewSymbol("backdrop",
                 {state(look({shape(rectPath(0, 0, 400, 300), solid({230, 220, 190, 255}))}))}),
      viewSymbol("card", {state(look({shape(rectPath(0, 0, 40, 30), solid({40, 90, 200, 255}))}))}),
      viewSymbol("disc",
                 {state(look({shape(circlePath({10, 10}, 10), solid({200, 30, 60, 150}))}))}),
      viewSymbol("scene", {state({}, {place("back", 0), place("card", 1, Matrix::translate(20, 70)),
                                      place("disc", 2, Matrix::translate(100, 40.5))})}),
  });
}

class Screen {
 public:
  explicit Screen(std::function<SDL_Surface*()> pixels) : pixels_(std::move(pixels)) {
    lib_ = scene();
    scene_ = stage_.instantiate(lib_, lib_->root, stage_.root(), "scene");
  }
  ViewRef view(const char* name) { return scene_.child(name); }
  AdPlaceholders ads;

  void update(ScreenPresenter& presenter) { presenter.update(stage_, renderer_, true, ads); }

  // Pixels that differ between the window and a whole frame with the placeholders over it.
  int differing() {
    SDL_Surface* shown = pixels_();
    render::Renderer fresh;
    render::Image frame(shown->w, shown->h);
    fresh.drawFrame(stage_, frame);
    SurfaceHandle source(SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels(), frame.width(),
                                                            frame.height(), 32, frame.stride(),
                                                            SDL_PIXELFORMAT_ARGB8888));
    SurfaceHandle expected(
        SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, shown->format->format));
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source.get(), nullptr, expected.get(), nullptr);
    SurfaceCanvas canvas(expected.get());
    drawAdPlaceholders(canvas, shown->w, shown->h, ads);
    int count = 0;
    for (int y = 0; y < shown->h; ++y)
      for (int x = 0; x < shown->w; ++x) {
        auto at = [&](SDL_Surface* s) {
          Uint8 r, g, b;
          SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
          return (r << 16) | (g << 8) | b;
        };
        count += at(shown) != at(expected.get());
      }
    return count;
  }

 private:
  std::function<SDL_Surface*()> pixels_;
  display::Stage stage_;
  LibraryPtr lib_;
  ViewRef scene_;
  render::Renderer renderer_;
};

struct Step {
  const char* name;
  std::function<void(Screen&, ScreenPresenter&)> act;
};

void moveBy(ViewRef v, double dx, double dy) {
  v.setPosition(v.x() + dx, v.y() + dy);
}

// `resize` changes the window's size the way the platform does.
std::vector<Step> steps(std::function<void(int, int)> resize) {
  return {
      {"first frame", [](Screen&, ScreenPresenter&) {}},
      {"drag", [](Screen& s, ScreenPresenter&) { moveBy(s.view("disc"), 3, 1); }},
      {"drag by a subpixel", [](Screen& s, ScreenPresenter&) { moveBy(s.view("disc"), 0.5, 2); }},
      // Far from where it was: two damaged rectangles.
      {"jump", [](Screen& s, ScreenPresenter&) { moveBy(s.view("card"), 120, 40); }},
      {"banner", [](Screen& s, ScreenPresenter&) { s.ads.banner = true; }},
      {"drag under the banner",
       [](Screen& s, ScreenPresenter&) { moveBy(s.view("disc"), 0, -35); }},
      {"interstitial", [](Screen& s, ScreenPresenter&) { s.ads.interstitial = true; }},
      {"drags under the interstitial",
       [](Screen& s, ScreenPresenter&) {
         moveBy(s.view("disc"), 7, 30);
         moveBy(s.view("card"), -100, 10);
       }},
      {"uncovered window", [](Screen&, ScreenPresenter& p) { p.windowChanged(); }},
      {"uncovered while dragging",
       [](Screen& s, ScreenPresenter& p) {
         p.windowChanged();
         moveBy(s.view("disc"), -4, 0);
       }},
      {"ads go away", [](Screen& s, ScreenPresenter&) { s.ads = {}; }},
      {"banner at the bottom",
       [](Screen& s, ScreenPresenter&) {
         s.ads.banner = true;
         s.ads.bannerV = VAlign::Bottom;
       }},
      {"resize",
       [resize](Screen&, ScreenPresenter& p) {
         resize(230, 170);
         p.windowResized();
       }},
      {"new pixels of the same size",
       [resize](Screen&, ScreenPresenter& p) {
         resize(230, 170);
         p.windowResized();
       }},
      {"drag after the resize", [](Screen& s, ScreenPresenter&) { moveBy(s.view("disc"), 60, 1); }},
  };
}

void run(Screen& screen, ScreenPresenter& presenter, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    step.act(screen, presenter);
    screen.update(presenter);
    ASSERT_EQ(screen.differing(), 0) << "after: " << step.name;
  }
}

TEST(ScreenPresenterTest, DrawnInPlaceTheWindowShowsWholeFramesWithThePlaceholders) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  SubsystemGuard video(SDL_INIT_VIDEO);
  ASSERT_TRUE(video) << SDL_GetError();
  WindowHandle window(SDL_CreateWindow("test", 0, 0, 200, 150, 0));
  ASSERT_TRUE(window) << SDL_GetError();
  std::string choice, error;
  auto presenter = openPresenter(window.get(), choice, error);
  ASSERT_TRUE(presenter) << error;
  ASSERT_NE(choice.find("drawn in place"), std::string::npos) << choice;
  Screen screen([&] { return SDL_GetWindowSurface(window.get()); });
  run(screen, *presenter, steps([&](int w, int h) { SDL_SetWindowSize(window.get(), w, h); }));
}

// Opened while the renderer probe's child has not answered: the first frame goes into a frame of
// the presenter's own, which moves into the window once the child says the renderer draws in
// software; from then on frames are drawn there in place.
TEST(ScreenPresenterTest, DrawnBeforeTheProbeAnswersTheFirstFrameMovesIntoTheWindow) {
  RendererProbe probe = RendererProbe::start([](int fd) {
    ::usleep(200 * 1000);
    const std::string answer = encodeRendererFacts({"software", SDL_RENDERER_SOFTWARE, ""});
    if (::write(fd, answer.data(), answer.size()) < 0) ::_exit(1);
  });
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  SubsystemGuard video(SDL_INIT_VIDEO);
  ASSERT_TRUE(video) << SDL_GetError();
  WindowHandle window(SDL_CreateWindow("test", 0, 0, 200, 150, 0));
  ASSERT_TRUE(window) << SDL_GetError();
  std::string choice, error;
  auto presenter = openPresenter(
      window.get(), std::move(probe), [&](std::string_view line) { choice = line; }, error);
  ASSERT_TRUE(presenter) << error;
  EXPECT_TRUE(choice.empty()) << "chosen before the child answered: " << choice;
  Screen screen([&] { return SDL_GetWindowSurface(window.get()); });
  run(screen, *presenter, steps([&](int w, int h) { SDL_SetWindowSize(window.get(), w, h); }));
  EXPECT_NE(choice.find("drawn in place"), std::string::npos) << choice;
  EXPECT_NE(choice.find("asked in a child process"), std::string::npos) << choice;
  EXPECT_FALSE(presenter->failed());
}

// Pixels of the test's own: in another layout, through SDL's converting blit; in the frame's
// layout, drawn in place, made anew at the same size where the old ones were.
TEST(ScreenPresenterTest, OnPixelsOfItsOwnTheWindowShowsWholeFramesWithThePlaceholders) {
  for (Uint32 format : {SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_RGB888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    auto own = std::make_unique<OwnPixels>(format);
    OwnPixels& pixels = *own;
    pixels.make(200, 150);
    auto presenter = presenterOnPixels(std::move(own));
    Screen screen([&] { return pixels.surface(); });
    run(screen, *presenter, steps([&](int w, int h) { pixels.make(w, h); }));
  }
}

}  // namespace
}  // namespace dressup::platform::sdl

// On an X server whose GL is Mesa's software llvmpipe (Xvfb; run through run_on_xvfb.sh): the
// renderer asked in a child process draws in software, so the game goes to the window surface and
// never maps the GL driver, nor the LLVM it brings.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/loop.h"
#include "engine/platform/sdl/desktop.h"
#include "engine/platform/sdl/presenter_choice.h"
#include "engine/platform/sdl/renderer_probe.h"
#include "engine/platform/sdl/screen_presenter.h"
#include "engine/platform/sdl/sdl_handles.h"
#include "tests/platform/presenter_opening.h"

namespace dressup::platform::sdl {
namespace {

std::string maps() {
  std::ifstream in("/proc/self/maps");
  return {std::istreambuf_iterator<char>(in), {}};
}

bool mapsGlDriver() {
  const std::string m = maps();
  return m.find("libLLVM") != std::string::npos || m.find("_dri.so") != std::string::npos;
}

bool noChildren() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class NoSaveDialogs final : public PolledSaveDialogs {
 public:
  std::unique_ptr<SaveDialog> create() override { return nullptr; }
  void poll() override {}
  bool busy() const override { return false; }
  int pollIntervalMs() const override { return 50; }
};

TEST(RendererProbeX11Test, AskedInAChildTheSoftwareGlGoesToTheWindowSurfaceUnmapped) {
  RendererProbe probe = RendererProbe::start();
  SubsystemGuard video(SDL_INIT_VIDEO);
  ASSERT_TRUE(video) << SDL_GetError();
  WindowHandle window(SDL_CreateWindow("test", 0, 0, 320, 240, 0));
  ASSERT_TRUE(window) << SDL_GetError();
  std::string choice, error;
  auto presenter = testing::openShowingOnce(window.get(), std::move(probe), choice, error);
  ASSERT_TRUE(presenter) << error;
  EXPECT_NE(choice.find("display: the window surface"), std::string::npos) << choice;
  EXPECT_NE(choice.find("llvmpipe"), std::string::npos) << choice;
  EXPECT_NE(choice.find("draws in software) (asked in a child process)"), std::string::npos)
      << choice;
  EXPECT_FALSE(mapsGlDriver()) << maps();
  EXPECT_TRUE(noChildren());
}

TEST(RendererProbeX11Test, TheDesktopOpensWithoutMappingTheGlDriver) {
  NoSaveDialogs dialogs;
  DesktopOptions options;
  options.desktopSaveDialogs = &dialogs;
  options.windowSize = ScreenSize{320, 240};
  std::string error;
  auto desktop = Desktop::open(options, error);
  ASSERT_TRUE(desktop) << error;
  EXPECT_GT(desktop->services().app.stageSize().width, 0);
  // The way to show frames is chosen, on the child's answer, when the first frame is shown.
  display::Stage stage;
  display::EventLoop loop(stage);
  render::Renderer renderer;
  EXPECT_TRUE(desktop->step(loop, renderer));
  EXPECT_FALSE(mapsGlDriver()) << maps();
  EXPECT_TRUE(noChildren());
}

// Told before the window opens, the size is the full-screen window's, which a first frame painted
// meanwhile is painted for.
TEST(RendererProbeX11Test, TheFullScreenWindowHasTheSizeToldBeforeItOpens) {
  NoSaveDialogs dialogs;
  DesktopOptions options;
  options.desktopSaveDialogs = &dialogs;
  options.devicesAfterFirstFrame = true;
  std::string error;
  auto desktop = Desktop::create(options, error);
  ASSERT_TRUE(desktop) << error;
  std::vector<std::optional<ScreenSize>> told;
  ASSERT_TRUE(desktop->openWindow(error, [&](std::optional<ScreenSize> s) { told.push_back(s); }))
      << error;
  ASSERT_EQ(told.size(), 1u);
  ASSERT_TRUE(told[0]);
  const ScreenSize size = desktop->services().app.stageSize();
  EXPECT_EQ(told[0]->width, size.width);
  EXPECT_EQ(told[0]->height, size.height);
}

// Where no window can open, a thread that waits for the size is told there is none.
TEST(RendererProbeX11Test, WhereNoWindowOpensTheSizeIsToldAsNone) {
  NoSaveDialogs dialogs;
  DesktopOptions options;
  options.desktopSaveDialogs = &dialogs;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  std::string error;
  auto desktop = Desktop::create(options, error);
  ASSERT_TRUE(desktop) << error;
  std::vector<std::optional<ScreenSize>> told;
  EXPECT_FALSE(desktop->openWindow(error, [&](std::optional<ScreenSize> s) { told.push_back(s); }));
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FALSE(told[0]);
}

// The check above sees the driver where it is mapped: asked in this process, it stays.
TEST(RendererProbeX11Test, AskedInProcessTheGlDriverStaysMapped) {
  SubsystemGuard video(SDL_INIT_VIDEO);
  ASSERT_TRUE(video) << SDL_GetError();
  WindowHandle window(SDL_CreateWindow("test", 0, 0, 320, 240, 0));
  ASSERT_TRUE(window) << SDL_GetError();
  std::string choice, error;
  auto presenter = openPresenter(window.get(), choice, error);
  ASSERT_TRUE(presenter) << error;
  EXPECT_NE(choice.find("llvmpipe"), std::string::npos) << choice;
  EXPECT_TRUE(mapsGlDriver());
}

}  // namespace
}  // namespace dressup::platform::sdl

// The game in a browser page: the desktop backend on SDL's browser port, with the browser's own
// save dialog (a download), host kind, canvas size and main loop.

#include <cstdio>
#include <memory>
#include <string>

#include "engine/display/loop.h"
#include "engine/platform/sdl/desktop.h"
#include "engine/platform/web/browser.h"
#include "engine/render/renderer.h"
#include "shell/main.h"

namespace {

using namespace dressup;

// Lives from start-up until the game quits; the page's animation frames drive it.
struct PageGame {
  platform::web::DownloadSaveDialogs dialogs;
  platform::web::BrowserHost host;
  std::unique_ptr<platform::sdl::Desktop> desktop;
  display::Stage stage;
  display::EventLoop loop{stage};
  render::Renderer renderer;
  std::unique_ptr<platform::Services> services;
  std::unique_ptr<shell::Main> shell;

  ~PageGame() {
    // The game goes before the services that it holds.
    shell.reset();
    services.reset();
  }
};

std::unique_ptr<PageGame> page;

}  // namespace

int main() {
  page = std::make_unique<PageGame>();
  platform::sdl::DesktopOptions options;
  options.windowSize = platform::web::fitCanvasToPage();
  options.saveDialogs = &page->dialogs;
  options.host = &page->host;
  options.installFolder = "/";  // the page puts Appli.pak there before the program starts
  std::string error;
  page->desktop = platform::sdl::Desktop::open(options, error);
  if (!page->desktop) {
    std::fprintf(stderr, "dressup: %s\n", error.c_str());
    return 1;
  }
  platform::web::resumeSoundOnGesture();
  page->services = std::make_unique<platform::Services>(page->desktop->services());
  page->stage.setDiagnostics([](std::string_view line) { page->services->log.write(line); });
  page->shell = std::make_unique<shell::Main>(page->loop, *page->services);
  page->desktop->setPresentHook([] {
    if (page->shell->gameLoaded()) platform::web::markFirstFrame();
  });
  platform::web::runInPage([] { return page->desktop->step(page->loop, page->renderer); },
                           [] { page.reset(); });
  return 0;
}

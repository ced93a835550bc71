// Package bytes as the game's Appli.pak: the real shell loads them from a file through the real
// loader and the real art contract; when a scene comes up, the fuzzer plays through it (the play
// button, pointer presses, drags and releases at points taken from the input, display ticks and
// timers) and renders the frames.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/renderer.h"
#include "tools/play/session.h"

namespace {

using namespace dressup;

const std::filesystem::path& installFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path f = std::filesystem::temp_directory_path() /
                              ("dressup-game-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

// A small deterministic stream of numbers from the input, for the points the fuzzer presses.
struct Draws {
  const uint8_t* data;
  size_t size;
  uint64_t state;
  double next(double limit) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    if (size > 0) state ^= data[(state >> 33) % size];
    return static_cast<double>((state >> 11) % 1000000) / 1000000.0 * limit;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = installFolder() / "Appli.pak";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  play::SessionOptions options;
  options.installFolder = installFolder();
  options.random = {0.1, 0.9, 0.5, 0.3};
  play::Session session(std::move(options));
  render::Renderer renderer;
  render::Image image(800, 664);
  renderer.drawFrame(session.stage(), image);
  if (!session.sceneRoot()) return 0;

  session.run("click play_button/play_bt");
  Draws draws{data, size, size};
  display::EventLoop& loop = session.loop();
  for (int i = 0; i < 24; ++i) {
    const display::Point p = session.toScreen({draws.next(800), draws.next(600)});
    const double kind = draws.next(4);
    if (kind < 1) {
      loop.pointerDown(p);
    } else if (kind < 2) {
      loop.pointerMove(p);
    } else if (kind < 3) {
      loop.pointerUp(p);
    } else {
      loop.advanceTo(loop.now() + static_cast<int64_t>(draws.next(2000)));
    }
    session.settle();
    if (i % 8 == 7) renderer.drawFrame(session.stage(), image);
  }
  session.run("click @save_bt_mc_156/save_bt");
  renderer.drawFrame(session.stage(), image);
  return 0;
}

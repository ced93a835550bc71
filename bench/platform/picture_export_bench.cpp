// The picture export (a press on the game's picture button: `scenario` drawn into an 800 x 600
// picture over white, TurboJPEG at quality 100, the save dialog opened and cancelled) against the
// JPEG encode alone of the same pixels. The scene is the real game's result screen, reached
// through the headless player.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/jpeg/jpeg_encoder.h"
#include "engine/render/renderer.h"
#include "tools/play/session.h"

namespace {

using dressup::display::Rgba;
using dressup::display::ViewRef;

constexpr int kWidth = 800, kHeight = 600, kQuality = 100;
constexpr Rgba kWhite{255, 255, 255, 255};

// The installation folder is the folder of this program (build/bin, beside Appli.pak).
std::string programFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, n);
  return path.substr(0, path.find_last_of('/'));
}

dressup::play::Session& resultScreen() {
  static std::unique_ptr<dressup::play::Session> session = [] {
    dressup::play::SessionOptions options;
    options.installFolder = programFolder();
    options.screen = {960, 544};
    auto s = std::make_unique<dressup::play::Session>(options);
    for (const char* line : {"click @play_mc_189/play_bt", "click main_menu/tops_bt",
                             "drag main_menu/tops07 300 300", "click other_menu/done_bt"}) {
      for (const std::string& out : s->run(line))
        std::fprintf(stderr, "%s: %s\n", line, out.c_str());
    }
    return s;
  }();
  return *session;
}

ViewRef scenario() {
  ViewRef v = resultScreen().find("scenario");
  if (!v) {
    std::fprintf(stderr, "the game scene did not load (Appli.pak beside the benchmark?)\n");
    std::exit(1);
  }
  return v;
}

void BM_JpegEncodeOnly(benchmark::State& state) {
  dressup::render::Renderer renderer;
  const dressup::render::Image picture = renderer.snapshot(scenario(), kWidth, kHeight, kWhite);
  dressup::platform::TurboJpegEncoder encoder;
  for (auto _ : state) {
    auto bytes = encoder.encode(picture.view(), kQuality);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_JpegEncodeOnly)->Unit(benchmark::kMillisecond);

void BM_PictureExport(benchmark::State& state) {
  dressup::play::Session& session = resultScreen();
  for (auto _ : state) {
    for (const std::string& out : session.run("click @save_bt_mc_156/save_bt")) {
      state.SkipWithError(out.c_str());
      return;
    }
  }
}
BENCHMARK(BM_PictureExport)->Unit(benchmark::kMillisecond);

}  // namespace

// The renderer on the dressing screen at 1920 x 1080: a warm full redraw against a memset of the
// frame, a cold first frame, a frame while one item is dragged, and frames drawn while idle.
// bench/render/run.sh prints them as ratios. With the play session and build/bin/Appli.pak the
// screen is the real game's after a press on the play button; otherwise a synthetic stand-in.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/render/synthetic_screen.h"
#include "engine/render/renderer.h"

#ifdef DRESSUP_BENCH_WITH_SESSION
#include "tools/play/session.h"
#endif

namespace dressup::render {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The screen under test, built once for every benchmark.
class Screen {
 public:
  static Screen& get() {
    static Screen screen;
    return screen;
  }
  display::Stage& stage() { return *stagePtr_; }
  const std::string& kind() const { return label_; }

  // Moves the dragged item one pixel right or left, as a pointer move during a drag does.
  void dragStep() {
    pointer_.x += step_;
    step_ = -step_;
    if (dragged_) {
      stage().pointerMove(pointer_);
    } else if (item_) {
      item_.setX(item_.x() + (step_ > 0 ? -1.0 : 1.0) / item_.parent().globalMatrix().xx);
    }
  }

 private:
  Screen() {
#ifdef DRESSUP_BENCH_WITH_SESSION
    std::error_code error;
    auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (std::filesystem::exists(folder / "Appli.pak")) {
      play::SessionOptions options;
      options.content = folder / "Appli.pak";
      options.screen = {kWidth, kHeight};
      session_ = std::make_unique<play::Session>(options);
      session_->settle();
      if (session_->sceneRoot()) {
        session_->run("click play_button/play_bt");
        stagePtr_ = &session_->stage();
        label_ = "game";
        startDrag(session_.get());
        return;
      }
      session_.reset();
    }
#endif
    stagePtr_ = &ownStage_;
    item_ = bench::buildSyntheticScreen(ownStage_, kWidth, kHeight);
    if (auto at = item_.bounds()) pointer_ = {(at->x0 + at->x1) / 2, (at->y0 + at->y1) / 2};
  }

#ifdef DRESSUP_BENCH_WITH_SESSION
  // Presses the first hair item (or any visible item of the panel) and keeps the pointer down.
  void startDrag(play::Session* session) {
    display::ViewRef menu = session->sceneRoot().child("main_menu"), item;
    for (const char* name : {"hair01", "bang01", "tops01"}) {
      if (item) break;
      item = findNamed(menu, name);
    }
    item_ = item;
    if (!item) return;
    if (auto p = session->pointOn(item)) {
      pointer_ = *p;
      stage().pointerDown(pointer_);
      dragged_ = stage().dragged().alive();
    }
    if (dragged_) label_ = "game, dragging " + item.name();
  }

  static display::ViewRef findNamed(display::ViewRef v, std::string_view name) {
    if (!v) return {};
    if (v.name() == name && v.visibleOnStage()) return v;
    for (size_t i = 0; i < v.childCount(); ++i)
      if (auto found = findNamed(v.childAt(i), name)) return found;
    return {};
  }

  std::unique_ptr<play::Session> session_;
#endif
  display::Stage ownStage_;
  display::Stage* stagePtr_ = nullptr;
  std::string label_ = "synthetic";
  display::ViewRef item_;
  display::Point pointer_;
  double step_ = 1;
  bool dragged_ = false;
};

void BM_MemsetFrame(benchmark::State& state) {
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    std::memset(frame.data(), 0xff, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMillisecond);

void BM_WarmFullRedraw(benchmark::State& state) {
  Screen& screen = Screen::get();
  Renderer renderer;
  Image frame(kWidth, kHeight);
  renderer.drawFrame(screen.stage(), frame);
  for (auto _ : state) {
    renderer.invalidateAll();
    renderer.drawFrame(screen.stage(), frame);
  }
  state.SetLabel(screen.kind());
}
BENCHMARK(BM_WarmFullRedraw)->Unit(benchmark::kMillisecond);

void BM_ColdFirstFrame(benchmark::State& state) {
  Screen& screen = Screen::get();
  size_t bytes = 0, rasterised = 0;
  for (auto _ : state) {
    Renderer renderer;
    Image frame(kWidth, kHeight);
    rasterised = renderer.drawFrame(screen.stage(), frame).looksRasterised;
    bytes = renderer.cacheBytes();
  }
  state.counters["cache_bytes"] = static_cast<double>(bytes);
  state.counters["looks"] = static_cast<double>(rasterised);
  state.SetLabel(screen.kind());
}
BENCHMARK(BM_ColdFirstFrame)->Unit(benchmark::kMillisecond);

void BM_DragFrame(benchmark::State& state) {
  Screen& screen = Screen::get();
  Renderer renderer;
  Image frame(kWidth, kHeight);
  renderer.drawFrame(screen.stage(), frame);
  screen.dragStep();
  renderer.drawFrame(screen.stage(), frame);  // the dragged item's raster is in the cache
  size_t drawn = 0, area = 0;
  for (auto _ : state) {
    screen.dragStep();
    FrameStats stats = renderer.drawFrame(screen.stage(), frame);
    drawn += stats.drew;
    for (const IntRect& r : stats.damage) area += static_cast<size_t>(r.width) * r.height;
  }
  state.counters["frames_drawn"] = static_cast<double>(drawn) / state.iterations();
  state.counters["damage_px"] = static_cast<double>(area) / state.iterations();
  state.SetLabel(screen.kind());
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);

void BM_IdleFrame(benchmark::State& state) {
  Screen& screen = Screen::get();
  Renderer renderer;
  Image frame(kWidth, kHeight);
  renderer.drawFrame(screen.stage(), frame);
  size_t drawn = 0;
  for (auto _ : state) drawn += renderer.drawFrame(screen.stage(), frame).drew;
  state.counters["frames_drawn"] = static_cast<double>(drawn);
  state.SetLabel(screen.kind());
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dressup::render

BENCHMARK_MAIN();

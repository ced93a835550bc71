// A drop on the real game: tops07 of the 30 tops pressed, moved over the doll and released, the
// release running the whole drop (stop, restack, test against the doll, dress and tint `tops`,
// all 30 tops home). Reports the median of the release as a share of a 60 Hz frame (frame_pct),
// and of the whole press, move and release (gesture_frame_pct).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tools/play/session.h"

namespace dressup {
namespace {

constexpr double kFrameNs = 16.7e6;

double median(std::vector<double>& samples) {
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

void BM_DropATopOnTheDoll(benchmark::State& state) {
  play::SessionOptions options;
  options.content = DRESSUP_BENCH_APPLI_PAK;
  play::Session session(options);
  if (!session.sceneRoot()) {
    state.SkipWithError("the game scene did not load");
    return;
  }
  session.run("press play_button/play_bt");
  session.run("press main_menu/tops_bt");
  display::ViewRef item = session.find("main_menu/tops07");
  display::ViewRef tops = session.find("scenario/body/tops");
  auto grab = session.pointOn(item);
  auto box = session.find("scenario/body").bounds();
  if (!grab || !box) {
    state.SkipWithError("tops07 or the doll cannot be reached");
    return;
  }
  display::Point overDoll{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
  double homeX = item.x();
  display::EventLoop& loop = session.loop();
  std::vector<double> drops, gestures;
  drops.reserve(1 << 16);
  gestures.reserve(1 << 16);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    loop.pointerDown(*grab);
    loop.pointerMove(overDoll);
    auto release = std::chrono::steady_clock::now();
    loop.pointerUp(overDoll);
    auto end = std::chrono::steady_clock::now();
    drops.push_back(std::chrono::duration<double, std::nano>(end - release).count());
    gestures.push_back(std::chrono::duration<double, std::nano>(end - start).count());
  }
  if (tops.state() != 2 || item.x() != homeX) {
    state.SkipWithError("the drop did not dress the doll and send the item home");
    return;
  }
  double drop = median(drops), gesture = median(gestures);
  state.counters["views"] = static_cast<double>(session.stage().liveViewCount());
  state.counters["median_us"] = drop / 1e3;
  state.counters["frame_pct"] = drop / kFrameNs * 100;
  state.counters["gesture_frame_pct"] = gesture / kFrameNs * 100;
}
BENCHMARK(BM_DropATopOnTheDoll);

}  // namespace
}  // namespace dressup

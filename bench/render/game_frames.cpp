// Frame times over a scripted 60-second game in process (the headless platform, the real game and
// renderer): drags onto the doll, tabs, swatches, shuffle, reset, done, replay, in virtual time,
// drawn after every change as the real loop draws, and warmed between events where the renderer
// can. Prints one JSON line per size: medians over the runs of the median, 99th percentile and
// longest frame, of the frames over 16.7 ms, and of the first frame after the press on play.
// With --digests it plays once per size and prints a digest of every frame drawn instead, for
// checking that two builds draw the same pixels.
// Usage: game_frames_bench [--digests] [RUNS] [WxH ...]   (default 5 runs, 1920x1080 and 3840x2160)
// FRAMES_TRACE=1 prints every frame drawn to standard error: its time, the looks painted and the
// pixels painted and composed, and the press or drag that led to it. LOOK_BUDGET_MIB=N gives the
// look cache a fixed budget in place of the desktop's.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/render/scripted_player.h"
#include "engine/render/renderer.h"
#ifdef DRESSUP_BENCH_WARMS
#include "game/next_views.h"
#endif
#ifdef DRESSUP_BENCH_DESKTOP_OPTIONS
#include "app/renderer_options.h"
#endif
#include "tools/play/session.h"

namespace {

using namespace dressup;
using display::TimeMs;

constexpr TimeMs kGameMs = 60 * 1000;
constexpr TimeMs kIdleSliceMs = 4;

struct Run {
  std::vector<double> frames;
  std::vector<uint64_t> digests;  // of each frame drawn, when asked for
  double afterPlay = 0;
  size_t cacheBytes = 0;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// FNV-1a over the visible bytes of each row: the padding at a row's end is not part of a frame.
uint64_t digestOf(const render::Image& image) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* row = image.pixels() + static_cast<size_t>(y) * image.stride();
    for (int i = 0; i < image.width() * 4; ++i) h = (h ^ row[i]) * 0x100000001b3ull;
  }
  return h;
}

Run playOnce(int w, int h, bool digests) {
  std::error_code error;
  play::SessionOptions options;
  options.content =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "Appli.pak";
  options.screen = {w, h};
  play::Session session(options);
  session.settle();
  display::EventLoop& loop = session.loop();
#ifdef DRESSUP_BENCH_DESKTOP_OPTIONS
  render::RendererOptions looks =
      app::desktopRendererOptions(render::RendererOptions{}.cacheCeilingBytes);
  if (const char* mib = std::getenv("LOOK_BUDGET_MIB"))
    looks.cacheBudgetBytes = static_cast<size_t>(std::max(1, std::atoi(mib))) << 20;
  render::Renderer renderer(looks);
#else
  render::Renderer renderer;
#endif
  render::Image frame(w, h);
  bench::ScriptedPlayer player(loop.now() + kGameMs, 600, 30);
  Run run;
  bool afterPlayPending = false;
  auto draw = [&] {
    const auto start = std::chrono::steady_clock::now();
    const render::FrameStats stats = renderer.drawFrame(loop.stage(), frame);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!stats.drew) return;
    if (std::getenv("FRAMES_TRACE"))
      std::fprintf(stderr, "%zu t=%lld %.2f ms looks=%zu painted=%zu composed=%zu placed=%zu %s\n",
                   run.frames.size(), static_cast<long long>(loop.now()), ms, stats.looksRasterised,
                   stats.pixelsPainted, stats.pixelsComposed, stats.looksPlaced,
                   player.lastAction.c_str());
    run.frames.push_back(ms);
    if (digests) run.digests.push_back(digestOf(frame));
    if (afterPlayPending) run.afterPlay = ms, afterPlayPending = false;
  };
  TimeMs due = loop.now();
  draw();
  while (true) {
    if (due <= loop.now()) {
      const bool played = player.playPressedAt().has_value();
      auto next = player.act(loop, loop.now());
      if (!next) break;
      due = *next;
      if (!played && player.playPressedAt()) afterPlayPending = true;
      draw();
    }
    TimeMs t = due;
    if (auto next = loop.nextDueTime()) t = std::min(t, std::max(*next, loop.now()));
#ifdef DRESSUP_BENCH_WARMS
    // Idle until then: warm what may show next, as the desktop loop does.
    if (t - loop.now() >= 2 * kIdleSliceMs) {
      while (renderer.warm(game::nextViews(loop.stage()), kIdleSliceMs)) {
      }
    }
#endif
    loop.advanceTo(t);
    draw();
  }
  run.cacheBytes = renderer.cacheBytes();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool digests = argc > 1 && std::strcmp(argv[1], "--digests") == 0;
  if (digests) ++first;
  const int runs = digests ? 1 : argc > first ? std::max(1, std::atoi(argv[first++])) : 5;
  std::vector<std::string> sizes;
  for (int i = first; i < argc; ++i) sizes.emplace_back(argv[i]);
  if (sizes.empty()) sizes = {"1920x1080", "3840x2160"};
  for (const std::string& size : sizes) {
    int w = 0, h = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
      std::fprintf(stderr, "game_frames_bench: bad size %s\n", size.c_str());
      return 2;
    }
    if (digests) {
      const Run run = playOnce(w, h, true);
      for (size_t i = 0; i < run.digests.size(); ++i)
        std::printf("%s %zu %016llx\n", size.c_str(), i,
                    static_cast<unsigned long long>(run.digests[i]));
      continue;
    }
    std::vector<double> p50, p99, longest, over, afterPlay, frames, cache;
    for (int r = 0; r < runs; ++r) {
      Run run = playOnce(w, h, false);
      p50.push_back(percentile(run.frames, 0.5));
      p99.push_back(percentile(run.frames, 0.99));
      longest.push_back(percentile(run.frames, 1));
      over.push_back(static_cast<double>(
          std::count_if(run.frames.begin(), run.frames.end(), [](double f) { return f > 16.7; })));
      afterPlay.push_back(run.afterPlay);
      frames.push_back(static_cast<double>(run.frames.size()));
      cache.push_back(static_cast<double>(run.cacheBytes));
    }
    std::printf(
        "{\"size\": \"%s\", \"runs\": %d, \"frames\": %.0f, \"p50_ms\": %.3f, \"p99_ms\": %.3f, "
        "\"max_ms\": %.3f, \"over_16_7\": %.0f, \"after_play_ms\": %.3f, \"cache_bytes\": %.0f}\n",
        size.c_str(), runs, percentile(frames, 0.5), percentile(p50, 0.5), percentile(p99, 0.5),
        percentile(longest, 0.5), percentile(over, 0.5), percentile(afterPlay, 0.5),
        percentile(cache, 0.5));
  }
  return 0;
}

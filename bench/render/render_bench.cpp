// The renderer on the real game's dressing screen (after a press on play) at 1920 x 1080 and
// 3840 x 2160: a warm full redraw against an out-of-cache copy of the frame, a cold first frame,
// a frame while one item is dragged, frames drawn while idle, and the first frame after the press
// on play (the intro drawn, and warmed where the renderer can). At 1600 x 1200 and 3840 x 2880,
// a cold render of the screen against librsvg drawing the same screen's flat SVG, in process,
// with the two pictures compared; and the same on equal terms, one thread each and as many as the
// renderer uses, each rendering into a prepared surface with parsing left out.
// bench/render/run.sh prints them as ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/usable_cpus.h"
#ifdef DRESSUP_BENCH_WARMS
#include "game/next_views.h"
#endif
#ifdef DRESSUP_BENCH_DESKTOP_OPTIONS
#include "app/renderer_options.h"
#endif
#include "tools/play/session.h"

#ifdef DRESSUP_BENCH_WITH_RSVG
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif

namespace dressup::render {
namespace {

// The desktop program's renderer options, where the tree has them.
RendererOptions benchOptions() {
#ifdef DRESSUP_BENCH_DESKTOP_OPTIONS
  return app::desktopRendererOptions(RendererOptions{}.cacheCeilingBytes);
#else
  return {};
#endif
}

std::filesystem::path contentFile() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "Appli.pak";
}

std::unique_ptr<play::Session> newSession(int width, int height) {
  play::SessionOptions options;
  options.content = contentFile();
  options.screen = {width, height};
  auto session = std::make_unique<play::Session>(options);
  session->settle();
  return session;
}

display::ViewRef findNamed(display::ViewRef v, std::string_view name) {
  if (!v) return {};
  if (v.name() == name && v.visibleOnStage()) return v;
  for (size_t i = 0; i < v.childCount(); ++i)
    if (auto found = findNamed(v.childAt(i), name)) return found;
  return {};
}

// The dressing screen at one size, built once, with the first hair item pressed for dragging.
class Screen {
 public:
  static Screen& get(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<Screen>> screens;
    auto& s = screens[{width, height}];
    if (!s) s.reset(new Screen(width, height));
    return *s;
  }
  display::Stage& stage() { return session_->stage(); }
  play::Session& session() { return *session_; }
  bool ok() const { return session_->sceneRoot().alive(); }

  // Moves the dragged item one pixel right or left, as a pointer move during a drag does.
  void dragStep() {
    pointer_.x += step_;
    step_ = -step_;
    stage().pointerMove(pointer_);
  }

 private:
  Screen(int width, int height) : session_(newSession(width, height)) {
    if (!ok()) return;
    session_->run("click play_button/play_bt");
  }

 public:
  bool startDrag() {
    if (dragging_) return true;
    display::ViewRef item = findNamed(session_->sceneRoot().child("main_menu"), "hair01");
    auto p = item ? session_->pointOn(item) : std::nullopt;
    if (!p) return false;
    pointer_ = *p;
    stage().pointerDown(pointer_);
    dragging_ = stage().dragged().alive();
    return dragging_;
  }

 private:
  std::unique_ptr<play::Session> session_;
  display::Point pointer_;
  double step_ = 1;
  bool dragging_ = false;
};

void sizeLabel(benchmark::State& state) {
  state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

// A copy of a frame that misses the caches: each round copies into the next of enough frames to
// overflow them.
void BM_CopyFrame(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
  const size_t count = std::max<size_t>(3, (256u << 20) / bytes);
  std::vector<std::vector<uint8_t>> frames(count, std::vector<uint8_t>(bytes, 0x7f));
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(frames[(i + 1) % count].data(), frames[i % count].data(), bytes);
    benchmark::ClobberMemory();
    ++i;
  }
  sizeLabel(state);
}

void BM_WarmFullRedraw(benchmark::State& state) {
  Screen& screen = Screen::get(state.range(0), state.range(1));
  if (!screen.ok()) return state.SkipWithError("no game content");
  Renderer renderer(benchOptions());
  Image frame(state.range(0), state.range(1));
  renderer.drawFrame(screen.stage(), frame);
  size_t rasterised = 0;
  for (auto _ : state) {
    renderer.invalidateAll();
    rasterised += renderer.drawFrame(screen.stage(), frame).looksRasterised;
  }
  state.counters["looks_rasterised"] = static_cast<double>(rasterised) / state.iterations();
  state.counters["cache_bytes"] = static_cast<double>(renderer.cacheBytes());
  sizeLabel(state);
}

void BM_ColdFirstFrame(benchmark::State& state) {
  Screen& screen = Screen::get(state.range(0), state.range(1));
  if (!screen.ok()) return state.SkipWithError("no game content");
  size_t bytes = 0, rasterised = 0;
  for (auto _ : state) {
    Renderer renderer(benchOptions());
    Image frame(state.range(0), state.range(1));
    rasterised = renderer.drawFrame(screen.stage(), frame).looksRasterised;
    bytes = renderer.cacheBytes();
  }
  state.counters["cache_bytes"] = static_cast<double>(bytes);
  state.counters["looks"] = static_cast<double>(rasterised);
  sizeLabel(state);
}

void BM_DragFrame(benchmark::State& state) {
  Screen& screen = Screen::get(state.range(0), state.range(1));
  if (!screen.ok() || !screen.startDrag()) return state.SkipWithError("no item to drag");
  Renderer renderer(benchOptions());
  Image frame(state.range(0), state.range(1));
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
  sizeLabel(state);
}

void BM_IdleFrame(benchmark::State& state) {
  Screen& screen = Screen::get(state.range(0), state.range(1));
  if (!screen.ok()) return state.SkipWithError("no game content");
  Renderer renderer(benchOptions());
  Image frame(state.range(0), state.range(1));
  renderer.drawFrame(screen.stage(), frame);
  size_t drawn = 0;
  for (auto _ : state) drawn += renderer.drawFrame(screen.stage(), frame).drew;
  state.counters["frames_drawn"] = static_cast<double>(drawn);
  sizeLabel(state);
}

// The intro drawn (and warmed while it shows, where the renderer can), then the press on play:
// the time of the frame that the press makes.
void BM_FirstFrameAfterPlay(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  size_t rasterised = 0;
  for (auto _ : state) {
    auto session = newSession(w, h);
    if (!session->sceneRoot()) return state.SkipWithError("no game content");
    Renderer renderer(benchOptions());
    Image frame(w, h);
    // The intro as the player sees it, a second in.
    renderer.drawFrame(session->stage(), frame);
    for (int tick = 0; tick < 24; ++tick) {
      session->run("advance 42");
      renderer.drawFrame(session->stage(), frame);
    }
#ifdef DRESSUP_BENCH_WARMS
    while (renderer.warm(game::nextViews(session->stage()), 4)) {
    }
#endif
    session->run("click play_button/play_bt");
    const auto start = std::chrono::steady_clock::now();
    rasterised += renderer.drawFrame(session->stage(), frame).looksRasterised;
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["looks_rasterised"] = static_cast<double>(rasterised) / state.iterations();
  sizeLabel(state);
}

#ifdef DRESSUP_BENCH_WITH_RSVG
// The dressing screen at the size, and its flat SVG, made once.
struct FlatScreen {
  std::unique_ptr<play::Session> session;
  std::string svg;
  static FlatScreen& get(int w, int h) {
    static std::map<std::pair<int, int>, FlatScreen> made;
    FlatScreen& f = made[{w, h}];
    if (!f.session) {
      f.session = newSession(w, h);
      if (f.session->sceneRoot()) {
        f.session->run("click play_button/play_bt");
        f.svg = exportSvg(f.session->stage(), w, h);
      }
    }
    return f;
  }
};

// librsvg's picture of the SVG over white, as ARGB32 pixels.
std::vector<uint32_t> rsvgPicture(const std::string& svg, int w, int h) {
  std::vector<uint32_t> out;
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return out;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
  rsvg_handle_render_document(handle, cr, &viewport, nullptr);
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  out.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * w], data + static_cast<size_t>(y) * stride,
                static_cast<size_t>(w) * 4);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  g_object_unref(handle);
  return out;
}

void BM_ColdScreenOurs(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  FlatScreen& screen = FlatScreen::get(w, h);
  if (screen.svg.empty()) return state.SkipWithError("no game content");
  for (auto _ : state) {
    Renderer renderer(benchOptions());
    Image frame(w, h);
    renderer.drawFrame(screen.session->stage(), frame);
    benchmark::DoNotOptimize(frame.pixels());
  }
  // The two pictures, compared: root mean square of the channel differences, in 0..255.
  Renderer renderer(benchOptions());
  Image frame(w, h);
  renderer.drawFrame(screen.session->stage(), frame);
  std::vector<uint32_t> peer = rsvgPicture(screen.svg, w, h);
  double sum = 0;
  for (int y = 0; y < h && !peer.empty(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(frame.pixels() + y * frame.stride());
    for (int x = 0; x < w; ++x) {
      const uint32_t a = row[x], b = peer[static_cast<size_t>(y) * w + x];
      for (int shift = 0; shift < 32; shift += 8) {
        const double d = static_cast<double>((a >> shift) & 0xff) - ((b >> shift) & 0xff);
        sum += d * d;
      }
    }
  }
  state.counters["rmse"] = peer.empty() ? -1 : std::sqrt(sum / (4.0 * w * h));
  sizeLabel(state);
}

void BM_ColdScreenLibrsvg(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  FlatScreen& screen = FlatScreen::get(w, h);
  if (screen.svg.empty()) return state.SkipWithError("no game content");
  for (auto _ : state) benchmark::DoNotOptimize(rsvgPicture(screen.svg, w, h).data());
  sizeLabel(state);
}

// The threads on each side: 1, or (0) as many as the renderer paints with by default.
size_t threadsFor(int64_t arg) {
  const size_t all = std::min<size_t>(8, usableCpus());
  return arg > 0 ? static_cast<size_t>(arg) : all;
}

// Ours on equal terms: a cold frame into a frame made beforehand.
void BM_ColdOursThreads(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  FlatScreen& screen = FlatScreen::get(w, h);
  if (screen.svg.empty()) return state.SkipWithError("no game content");
  RendererOptions options = benchOptions();
  options.painters = threadsFor(state.range(2));
  for (auto _ : state) {
    state.PauseTiming();
    Image frame(w, h);
    std::memset(frame.pixels(), 0xff, static_cast<size_t>(frame.stride()) * h);  // paged in
    auto renderer = std::make_unique<Renderer>(options);
    state.ResumeTiming();
    renderer->drawFrame(screen.session->stage(), frame);
    benchmark::DoNotOptimize(frame.pixels());
    state.PauseTiming();
    renderer.reset();  // its cache goes outside the timing, as librsvg's handles do
    state.ResumeTiming();
  }
  state.counters["threads"] = static_cast<double>(options.painters);
  sizeLabel(state);
}

// librsvg's render call alone on the same threads: each thread renders its band of rows, through
// a handle of its own parsed beforehand, into a white surface made beforehand.
void BM_ColdLibrsvgThreads(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  FlatScreen& screen = FlatScreen::get(w, h);
  if (screen.svg.empty()) return state.SkipWithError("no game content");
  const size_t threads = threadsFor(state.range(2));
  std::vector<RsvgHandle*> handles;
  for (size_t i = 0; i < threads; ++i) {
    RsvgHandle* handle = rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(screen.svg.data()), screen.svg.size(), nullptr);
    if (!handle) return state.SkipWithError("librsvg cannot read the SVG");
    handles.push_back(handle);
  }
  for (auto _ : state) {
    state.PauseTiming();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    {
      cairo_t* cr = cairo_create(s);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_destroy(cr);
    }
    cairo_surface_flush(s);
    state.ResumeTiming();
    auto band = [&](size_t i) {
      const int y0 = static_cast<int>(h * i / threads),
                y1 = static_cast<int>(h * (i + 1) / threads);
      const int stride = cairo_image_surface_get_stride(s);
      cairo_surface_t* rows = cairo_image_surface_create_for_data(
          cairo_image_surface_get_data(s) + static_cast<size_t>(y0) * stride, CAIRO_FORMAT_ARGB32,
          w, y1 - y0, stride);
      cairo_t* cr = cairo_create(rows);
      RsvgRectangle viewport{0, static_cast<double>(-y0), static_cast<double>(w),
                             static_cast<double>(h)};
      rsvg_handle_render_document(handles[i], cr, &viewport, nullptr);
      cairo_destroy(cr);
      cairo_surface_flush(rows);
      cairo_surface_destroy(rows);
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(band, i);
    band(0);
    for (std::thread& t : helpers) t.join();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    state.PauseTiming();
    cairo_surface_destroy(s);
    state.ResumeTiming();
  }
  for (RsvgHandle* handle : handles) g_object_unref(handle);
  state.counters["threads"] = static_cast<double>(threads);
  sizeLabel(state);
}
#endif

void screens(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CopyFrame)->Apply(screens);
BENCHMARK(BM_WarmFullRedraw)->Apply(screens);
BENCHMARK(BM_ColdFirstFrame)->Apply(screens);
BENCHMARK(BM_DragFrame)->Apply(screens);
BENCHMARK(BM_IdleFrame)->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstFrameAfterPlay)->Apply(screens)->UseManualTime()->Iterations(3);
#ifdef DRESSUP_BENCH_WITH_RSVG
void peerScreens(benchmark::internal::Benchmark* b) {
  b->Args({1600, 1200})->Args({3840, 2880})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ColdScreenOurs)->Apply(peerScreens);
BENCHMARK(BM_ColdScreenLibrsvg)->Apply(peerScreens);
void equalTerms(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 0}) b->Args({1600, 1200, threads})->Args({3840, 2880, threads});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ColdOursThreads)->Apply(equalTerms);
BENCHMARK(BM_ColdLibrsvgThreads)->Apply(equalTerms);
#endif

}  // namespace
}  // namespace dressup::render

BENCHMARK_MAIN();

// Loading cost of a package: read the file, verify it, convert it to a Library, build the whole
// tree from its root. A wrapper that carries the scene as `hulk_content` has the scene measured
// too, since loading the content means loading both.
//
//   content_bench [PACKAGE] [--benchmark_...]     or CONTENT_BENCH_PACKAGE=PACKAGE
// Without a package it looks for build/Appli.pak and build/bin/Appli.pak, then falls back to the
// fixture scaled to about 1,000 symbols.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/content/loader.h"
#include "engine/display/stage.h"
#include "engine/render/renderer.h"
#include "tests/content/fixture.h"

namespace {

using namespace dressup;
namespace fs = std::filesystem;

// One read of the whole file, as the loader does.
std::vector<uint8_t> readAll(const fs::path& path) {
  // The path must exist, since this form of file_size throws otherwise. The buffer is cut to what
  // fread returned, so a short read gives fewer bytes and no padding of zeros; a file that cannot
  // be opened gives an empty vector.
  std::vector<uint8_t> bytes(fs::file_size(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

// An argument or the environment variable wins at once, without a check that the file exists; only
// the built-in candidates are tested, in order. The relative ones depend on the current directory.
std::optional<fs::path> findPackage(int argc, char** argv) {
  if (argc > 1) return fs::path(argv[1]);
  if (const char* env = std::getenv("CONTENT_BENCH_PACKAGE"); env && *env) return fs::path(env);
  std::vector<fs::path> candidates = {"build/Appli.pak", "build/bin/Appli.pak"};
  std::error_code ec;
  // Resolves to the running program on Linux. Where the link cannot be read, ec is set and the
  // program's own folder is not tried.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(self.parent_path() / "Appli.pak");
  for (const auto& candidate : candidates) {
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// Counts the view itself and everything below it: a leaf gives 1, a view with three leaves gives
// 4.
size_t countViews(display::ViewRef view) {
  size_t n = 1;
  for (size_t i = 0; i < view.childCount(); ++i) n += countViews(view.childAt(i));
  return n;
}

// Keeps the medians of the repetitions for the summary.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        // The key is the bare name given to RegisterBenchmark, without suffixes for repetitions or
        // manual time, so main can look up "package/verify". The value is in the unit of the run,
        // which registerPackage sets to microseconds.
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> medians;  // in microseconds
};

void registerPackage(const std::string& label, std::vector<uint8_t> bytes,
                     std::optional<fs::path> file) {
  // The benchmarks run long after this function has returned, so each lambda captures by value:
  // the shared bytes, the library or the file path. A reference to a local would dangle by then.
  auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  auto library = content::parsePackage(*shared).library;
  auto configure = [](benchmark::internal::Benchmark* b) {
    // With nine repetitions the median is a real sample, the fifth in order, and one slow run
    // cannot shift it far.
    b->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
  };
  // The scene lies in memory inside the outer package and has no file, so it gets no read
  // benchmarks and its row in the summary shows -1 for read.
  if (file) {
    configure(benchmark::RegisterBenchmark((label + "/read").c_str(), [file](benchmark::State& s) {
      for (auto _ : s) benchmark::DoNotOptimize(readAll(*file));
    }));
    configure(benchmark::RegisterBenchmark(
        (label + "/read+verify+convert").c_str(), [file](benchmark::State& s) {
          for (auto _ : s) benchmark::DoNotOptimize(content::readPackageFile(*file));
        }));
  }
  configure(
      benchmark::RegisterBenchmark((label + "/verify").c_str(), [shared](benchmark::State& s) {
        for (auto _ : s) benchmark::DoNotOptimize(content::verifyPackage(*shared));
      }));
  configure(benchmark::RegisterBenchmark(
      (label + "/verify+convert").c_str(), [shared](benchmark::State& s) {
        for (auto _ : s) benchmark::DoNotOptimize(content::parsePackage(*shared));
      }));
  configure(
      benchmark::RegisterBenchmark((label + "/instantiate").c_str(), [library](
                                                                         benchmark::State& s) {
        size_t views = 0;
        for (auto _ : s) {
          // Each iteration builds into a new, empty stage. Making and destroying the stage and
          // counting the views stay outside the interval from start to end, which is the only time
          // reported because of UseManualTime.
          display::Stage stage;
          const auto start = std::chrono::steady_clock::now();
          display::ViewRef root = stage.instantiate(library, library->root, stage.root());
          const auto end = std::chrono::steady_clock::now();
          // SetIterationTime expects seconds, which is what a plain duration<double> holds.
          s.SetIterationTime(std::chrono::duration<double>(end - start).count());
          views = countViews(root);
        }
        s.counters["views"] = static_cast<double>(views);
      })->UseManualTime());
  // The yardstick for building the tree: one full redraw of its stage with the look cache warm.
  configure(
      benchmark::RegisterBenchmark((label + "/full frame").c_str(), [library](benchmark::State& s) {
        display::Stage stage;
        stage.instantiate(library, library->root, stage.root());
        render::Renderer renderer;
        render::Image image(static_cast<int>(library->stageWidth),
                            static_cast<int>(library->stageHeight));
        // Drawn once before the timed loop, so that the cost of filling the cache is not in the
        // figures.
        renderer.drawFrame(stage, image);
        for (auto _ : s) {
          renderer.invalidateAll();
          benchmark::DoNotOptimize(renderer.drawFrame(stage, image));
        }
      }));
}

}  // namespace

int main(int argc, char** argv) {
  // Must run before findPackage: it takes the --benchmark_ flags out of argv, so that argv[1], if
  // present, is the package.
  benchmark::Initialize(&argc, argv);
  std::optional<fs::path> path = findPackage(argc, argv);
  std::vector<uint8_t> bytes;
  if (path) {
    bytes = readAll(*path);
    std::printf("package %s: %zu bytes on disk\n", path->c_str(), bytes.size());
  } else {
    bytes = content::fixture::pack(content::fixture::scaledPackage(1000));
    const fs::path generated = fs::temp_directory_path() / "content_bench_fixture.pak";
    // The file phases need something to read, so the generated package goes to disk as well. The
    // stream is a temporary that closes at the end of this statement, so the file is written out
    // before a benchmark opens it.
    std::ofstream(generated, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    path = generated;
    std::printf("no Appli.pak found; the fixture scaled up: %zu bytes\n", bytes.size());
  }
  // Parsed here first, so that a bad package ends the program with its error before a benchmark is
  // registered, and registerPackage can rely on getting a library.
  const content::LoadResult outer = content::parsePackage(bytes);
  if (!outer) {
    std::fprintf(stderr, "%s: %s\n", path->c_str(), outer.error.c_str());
    return 1;
  }
  std::printf("  %zu symbols (lifted shapes included), root '%s'\n", outer.library->symbols.size(),
              outer.library->symbols[outer.library->root].className.c_str());
  registerPackage("package", bytes, path);
  // A package without this entry is measured alone.
  if (auto inner = outer.library->bytes.find("hulk_content"); inner != outer.library->bytes.end()) {
    const content::LoadResult scene = content::parsePackage(inner->second);
    if (!scene) {
      std::fprintf(stderr, "hulk_content: %s\n", scene.error.c_str());
      return 1;
    }
    std::printf("scene (hulk_content): %zu bytes, %zu symbols, root '%s'\n", inner->second.size(),
                scene.library->symbols.size(),
                scene.library->symbols[scene.library->root].className.c_str());
    registerPackage("scene", inner->second, std::nullopt);
  }

  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nmedians (microseconds; convert is verify+convert less verify; -1: not measured):\n");
  for (const std::string label : {"package", "scene"}) {
    auto at = [&](const std::string& phase) {
      auto it = reporter.medians.find(label + "/" + phase);
      return it == reporter.medians.end() ? -1.0 : it->second;
    };
    // A label has no verify median when the package carries no scene or a benchmark filter left it
    // out; its row is skipped.
    if (at("verify") < 0) continue;
    const double verify = at("verify"), parse = at("verify+convert");
    // Convert is not timed by itself but is the difference of two medians: verify 40 and
    // verify+convert 100 print as convert 60.
    std::printf("  %-8s read %9.1f  verify %9.1f  convert %9.1f  instantiate %9.1f", label.c_str(),
                at("read"), verify, parse - verify, at("instantiate"));
    if (at("read+verify+convert") >= 0) std::printf("  (loadFile %.1f)", at("read+verify+convert"));
    // The test keeps the -1 of an unmeasured frame out of the division. With instantiate at 50 and
    // a full frame at 200 it prints 25.0%.
    if (at("full frame") > 0) {
      std::printf("  full frame %.1f: instantiate is %.1f%% of it", at("full frame"),
                  100 * at("instantiate") / at("full frame"));
    }
    std::printf("\n");
  }
  return 0;
}

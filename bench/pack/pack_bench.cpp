// Packing time: the whole of assets/ as the build packs it (contract check and loader read-back
// included), and the SVG reading and package writing on the art repeated N times under new ids,
// for art a few times the size of today's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tools/pack/package_writer.h"
#include "tools/pack/packer.h"
#include "tools/pack/svg_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace dressup::pack;

std::vector<SvgSource> artSources() {
  std::vector<SvgSource> out;
  for (const auto& e : fs::directory_iterator(fs::path(PACK_ASSETS) / "art"))
    if (e.path().extension() == ".svg") {
      // Binary mode keeps the bytes as they are on disk, so the sizes summed up later match the
      // files.
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out.push_back({e.path().string(), s.str()});
    }
  // A directory is listed in no particular order; sorting by path gives the same input order on
  // each run.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
  return out;
}

// Packs into a folder under the system's temporary directory and removes it at the end, after a
// failed run too.
void BM_PackAssets(benchmark::State& state) {
  fs::path out = fs::temp_directory_path() / "bench-pack";
  PackOptions options;
  options.assetsDir = PACK_ASSETS;
  options.scenePath = out / "scene.pak";
  options.appliPath = out / "Appli.pak";
  // The contract path is set only if the assets hold a contract file.
  if (fs::exists(fs::path(PACK_ASSETS) / "contract.txt"))
    options.contractPath = fs::path(PACK_ASSETS) / "contract.txt";
  size_t svgBytes = 0;
  for (const auto& s : artSources()) svgBytes += s.text.size();
  PackReport report;
  for (auto _ : state) {
    report = packAssets(options);
    if (!report.ok()) {
      state.SkipWithError(report.errors.front().c_str());
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  state.counters["svg_bytes"] = static_cast<double>(svgBytes);
  state.counters["appli_bytes"] = static_cast<double>(report.appliBytes);
  state.counters["symbols"] = static_cast<double>(report.symbols);
  fs::remove_all(out);
}
BENCHMARK(BM_PackAssets)->Unit(benchmark::kMillisecond);

void BM_ReadAndWriteRepeatedArt(benchmark::State& state) {
  std::vector<SvgSource> base = artSources();
  std::vector<SvgSource> sources;
  // Matches an id where it is defined and where it is referred to, up to the closing quote or
  // bracket. Both get the same suffix, so in copy 2 the id leaf and url(#leaf) become leaf__2 and
  // url(#leaf__2): links hold within a copy and ids do not clash between copies.
  std::regex ids(R"((id="|href="#|url\(#)([^")]+))");
  for (int copy = 0; copy < state.range(0); ++copy)
    for (const SvgSource& s : base)
      sources.push_back({s.name + "#" + std::to_string(copy),
                         std::regex_replace(s.text, ids, "$1$2__" + std::to_string(copy))});
  size_t svgBytes = 0;
  for (const auto& s : sources) svgBytes += s.text.size();
  ReadOptions options;
  options.fontsDir = fs::path(PACK_ASSETS) / "fonts";
  size_t packageBytes = 0;
  for (auto _ : state) {
    ReadResult read = readSymbols(sources, options);
    if (!read) {
      state.SkipWithError(read.error.c_str());
      break;
    }
    Scene scene;
    // Moving is fine here, since read is made anew in each iteration while sources stays
    // untouched.
    scene.symbols = std::move(read.symbols);
    packageBytes = writeScenePackage(scene).size();
  }
  // Throughput is counted in SVG text read, not in package bytes written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * svgBytes));
  state.counters["svg_bytes"] = static_cast<double>(svgBytes);
  state.counters["package_bytes"] = static_cast<double>(packageBytes);
}
// The argument is the number of copies of the art.
BENCHMARK(BM_ReadAndWriteRepeatedArt)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

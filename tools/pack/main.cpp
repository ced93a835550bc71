// pack: turns the art in assets/ into the content packages that the game loads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "tools/common/size_text.h"
#include "tools/pack/packer.h"
#include "tools/pack/sounds_apart.h"

namespace {

constexpr const char* kUsage = R"(usage: pack --assets DIR --out-scene FILE --out FILE [options]
       pack --sounds-apart FILE --out FILE --sound-dir DIR

Reads DIR/art/*.svg (by name), DIR/sound/*.ogg and the fonts in DIR/fonts/, and writes
the game-scene package (--out-scene) and the wrapper package that the game loads (--out):
its root is `hulk` and its byte entry `hulk_content` holds the scene package.

options:
  --root CLASS        class of the scene's root symbol (default StageRoot)
  --frame-rate N      display ticks per second (default 24)
  --stage WxH         stage size in game units (default 800x600)
  --contract FILE     check the scene against the art contract and refuse breaches
  --verbose           print what was written and how long it took
  --help              this text

--sounds-apart reads a wrapper package that pack wrote and writes a copy of it with every
sound left empty (--out), and each sound as DIR/NAME.ogg (--sound-dir): a browser fetches the
sounds apart, so they do not hold back the first frame. Sound names must be letters, digits,
_ and - only.

Errors go to standard error as `file:line: what is wrong`; on any error the exit status is 1
and no output file is changed. Each output is written to a temporary file beside it and then
renamed into place.

Art format: <symbol id="CLASS" data-kind="view|button"> anywhere in a file; a view's states
are its direct children <g data-state="N"> (1..N without gaps), a button's looks
<g data-look="rest|press|hit">. <use href="#CLASS" data-name="..." data-color="rm gm bm am
ro go bo ao" data-visible="0"> places a symbol. Groups are flattened into their state: their
transforms go into the points and the placements' matrices, their opacity into the paints'
alpha and the placements' colour alpha (children that overlap inside a half-transparent group
show through each other, unlike a browser's group opacity). Under a transform the stroke
width is scaled by sqrt(|det|) (exact for rotations and uniform scales, a mean otherwise).
Text becomes outlines in the bundled font; style on a <use> does not reach the placed
symbol's shapes; content outside <symbol> is a preview and is not packed.
)";

int usageError(const std::string& what) {
  std::fprintf(stderr, "pack: %s\n(pack --help for the options)\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  dressup::pack::PackOptions options;
  bool verbose = false;
  bool haveAssets = false, haveScene = false, haveOut = false;
  std::string soundsApartFrom, soundDir;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--verbose" || arg == "-v") {
      verbose = true;
    } else if (arg == "--assets" || arg == "--out-scene" || arg == "--out" || arg == "--root" ||
               arg == "--frame-rate" || arg == "--stage" || arg == "--contract" ||
               arg == "--sounds-apart" || arg == "--sound-dir") {
      const char* v = value();
      if (!v) return usageError(std::string(arg) + " needs a value");
      if (arg == "--sounds-apart") {
        soundsApartFrom = v;
      } else if (arg == "--sound-dir") {
        soundDir = v;
      } else if (arg == "--assets") {
        options.assetsDir = v;
        haveAssets = true;
      } else if (arg == "--out-scene") {
        options.scenePath = v;
        haveScene = true;
      } else if (arg == "--out") {
        options.appliPath = v;
        haveOut = true;
      } else if (arg == "--root") {
        options.rootClass = v;
        if (options.rootClass.empty()) return usageError("--root needs a class name");
      } else if (arg == "--frame-rate") {
        char* end = nullptr;
        options.frameRate = std::strtof(v, &end);
        if (*end || !(options.frameRate > 0 && options.frameRate <= 1000))
          return usageError("bad --frame-rate " + std::string(v));
      } else if (arg == "--stage") {
        const auto stage = dressup::tools::parseSizeText(v, std::numeric_limits<float>::max());
        if (!stage)
          return usageError("bad --stage " + std::string(v) + " (want WxH, e.g. 800x600)");
        options.stageWidth = stage->width;
        options.stageHeight = stage->height;
      } else {
        options.contractPath = v;
      }
    } else {
      return usageError("unknown option " + std::string(arg));
    }
  }
  if (!soundsApartFrom.empty() || !soundDir.empty()) {
    if (soundsApartFrom.empty() || soundDir.empty() || !haveOut)
      return usageError("--sounds-apart needs --out and --sound-dir");
    if (haveAssets || haveScene) return usageError("--sounds-apart packs no assets");
    if (soundsApartFrom == options.appliPath.string())
      return usageError("--sounds-apart and --out must be different files");
    std::string error;
    if (!dressup::pack::writeSoundsApart(soundsApartFrom, options.appliPath, soundDir, error)) {
      std::fprintf(stderr, "pack: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (!haveAssets || !haveScene || !haveOut)
    return usageError("--assets, --out-scene and --out are required");
  if (options.scenePath == options.appliPath)
    return usageError("--out-scene and --out must be different files");

  auto start = std::chrono::steady_clock::now();
  dressup::pack::PackReport report;
  try {
    report = dressup::pack::packAssets(options);
  } catch (const std::bad_alloc&) {
    // Nothing was written: the outputs are only replaced once both packages are whole.
    std::fprintf(stderr, "pack: out of memory while packing %s; nothing was written\n",
                 options.assetsDir.c_str());
    return 1;
  }
  for (const std::string& e : report.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!report.ok()) return 1;
  if (verbose) {
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("pack: %zu symbols; %s %zu bytes; %s %zu bytes; %.0f ms\n", report.symbols,
                options.scenePath.c_str(), report.sceneBytes, options.appliPath.c_str(),
                report.appliBytes, ms);
  }
  return 0;
}

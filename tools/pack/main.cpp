// pack: turns the art in assets/ into the content packages that the game loads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "tools/common/command_line.h"
#include "tools/common/size_text.h"
#include "tools/pack/packer.h"
#include "tools/pack/sounds_apart.h"

namespace {

constexpr const char* kDescription =
    R"(usage: pack --assets DIR --out-scene FILE --out FILE [options]
       pack --sounds-apart FILE --out FILE --sound-dir DIR

Reads DIR/art/*.svg (by name), DIR/sound/*.ogg and the fonts in DIR/fonts/, and writes
the game-scene package (--out-scene) and the wrapper package that the game loads (--out):
its root is `hulk` and its byte entry `hulk_content` holds the scene package.
)";

constexpr const char* kFooter =
    R"(--sounds-apart reads a wrapper package that pack wrote and writes a copy of it with every
sound left empty (--out), and each sound as DIR/NAME.ogg (--sound-dir): a browser fetches the
sounds apart, so they do not hold back the first frame. Sound names must be letters, digits,
_ and - only.

Errors go to standard error as `file:line: what is wrong`; on any error the exit status is 1
and no output file is changed. Each output is written to a temporary file beside it and then
renamed into place. A mistake on the command line exits with status 2.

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

// For mistakes that show only in how options combine, after CLI11 has accepted each one; wording
// and status match those of parseCommandLine.
int usageError(const std::string& what) {
  std::fprintf(stderr, "pack: %s\n(pack --help for the options)\n", what.c_str());
  return 2;
}

// A check that passes the values `good` accepts and says `want` of the others.
CLI::Validator check(bool (*good)(const std::string&), std::string want) {
  // An empty string means the value passed, so `want` must not be empty, or bad values would get
  // through.
  return CLI::Validator(
      [good, want](const std::string& v) { return good(v) ? std::string() : want; }, "");
}

// The whole text must be the number: "24fps" leaves `end` at the "f" and fails. Text with no
// number in it gives 0 and fails the range, as do "nan" and "inf".
bool isRate(const std::string& v) {
  char* end = nullptr;
  const float rate = std::strtof(v.c_str(), &end);
  return !*end && rate > 0 && rate <= 1000;
}

// The float limit picks the overload that allows fractions, so 1.5x2 passes. fill() makes the same
// call, so whatever passes here can be read there.
bool isStageSize(const std::string& v) {
  return dressup::tools::parseSizeText(v, std::numeric_limits<float>::max()).has_value();
}

// Used in a fixed order: addTo() binds the fields to the app, parsing writes into them, then
// fill() moves the texts into `options`. The app keeps references to the fields, so the object
// must stay where it is until parsing is done.
struct CommandLine {
  dressup::pack::PackOptions options;
  bool verbose = false;
  std::string assets, scene, out, contract, stage, soundsApartFrom, soundDir;
  // Set by addTo() and owned by the app, so they are usable only after that call and while the app
  // lives. As a bool, each tells whether its option was given on the command line.
  CLI::Option *haveAssets, *haveScene, *haveOut, *haveContract;

  void addTo(CLI::App& app) {
    app.set_help_flag("-h,--help", "this text");
    app.footer(kFooter);
    haveAssets = app.add_option("--assets", assets, "the art's folder")->type_name("DIR");
    haveScene = app.add_option("--out-scene", scene, "the game-scene package")->type_name("FILE");
    haveOut = app.add_option("--out", out, "the wrapper package")->type_name("FILE");
    app.add_option("--root", options.rootClass, "class of the scene's root symbol")
        ->type_name("CLASS")
        ->default_str(options.rootClass)
        ->check(check([](const std::string& v) { return !v.empty(); }, "needs a class name"));
    // default_str only sets what the help shows; without the option, frameRate keeps the value
    // PackOptions gave it. A changed default there needs this text changed too, and the same goes
    // for --stage below.
    app.add_option("--frame-rate", options.frameRate, "display ticks per second")
        ->type_name("N")
        ->default_str("24")
        ->check(check(isRate, "takes a number above 0, at most 1000"));
    app.add_option("--stage", stage, "stage size in game units")
        ->type_name("WxH")
        ->default_str("800x600")
        ->check(check(isStageSize, "takes WxH, e.g. 800x600"));
    haveContract = app.add_option("--contract", contract,
                                  "check the scene against the art contract and refuse breaches")
                       ->type_name("FILE");
    app.add_option("--sounds-apart", soundsApartFrom, "the wrapper package to split")
        ->type_name("FILE");
    app.add_option("--sound-dir", soundDir, "where --sounds-apart writes the sounds")
        ->type_name("DIR");
    app.add_flag("-v,--verbose", verbose, "print what was written and how long it took");
  }

  // Into the packer's options, once the command line has been read.
  void fill() {
    options.assetsDir = assets;
    options.scenePath = scene;
    options.appliPath = out;
    if (*haveContract) options.contractPath = contract;
    // Without --stage there is no size to read, and the width and height already in `options`
    // stand.
    if (const auto size = dressup::tools::parseSizeText(stage, std::numeric_limits<float>::max())) {
      options.stageWidth = size->width;
      options.stageHeight = size->height;
    }
  }
};

}  // namespace

// Works in one of two modes, splitting the sounds off a finished wrapper or packing the assets.
// Status 2 means a wrong command line, 1 a failure in the work itself.
int main(int argc, char** argv) {
  CommandLine line;
  CLI::App app{kDescription, "pack"};
  line.addTo(app);
  if (const std::optional<int> status = dressup::tools::parseCommandLine(app, argc, argv))
    return *status;
  line.fill();
  dressup::pack::PackOptions& options = line.options;
  const std::string& soundsApartFrom = line.soundsApartFrom;
  const std::string& soundDir = line.soundDir;
  // Either option alone selects this mode, so a forgotten --sound-dir is reported here instead of
  // falling through to a complaint about --assets.
  if (!soundsApartFrom.empty() || !soundDir.empty()) {
    if (soundsApartFrom.empty() || soundDir.empty() || !*line.haveOut)
      return usageError("--sounds-apart needs --out and --sound-dir");
    if (*line.haveAssets || *line.haveScene) return usageError("--sounds-apart packs no assets");
    if (soundsApartFrom == options.appliPath.string())
      return usageError("--sounds-apart and --out must be different files");
    std::string error;
    if (!dressup::pack::writeSoundsApart(soundsApartFrom, options.appliPath, soundDir, error)) {
      std::fprintf(stderr, "pack: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  // These are checked by hand, not marked as required in CLI11, because --sounds-apart has to run
  // without --assets and --out-scene.
  if (!*line.haveAssets || !*line.haveScene || !*line.haveOut)
    return usageError("--assets, --out-scene and --out are required");
  // Each output is renamed into place, so with one shared path one package would replace the
  // other.
  if (options.scenePath == options.appliPath)
    return usageError("--out-scene and --out must be different files");

  auto start = std::chrono::steady_clock::now();
  // Declared outside the try block because the errors, sizes and symbol count are read after it.
  dressup::pack::PackReport report;
  try {
    report = dressup::pack::packAssets(options);
  } catch (const std::bad_alloc&) {
    // Nothing was written: the outputs are only replaced once both packages are whole.
    std::fprintf(stderr, "pack: out of memory while packing %s; nothing was written\n",
                 options.assetsDir.c_str());
    return 1;
  }
  // The packer's messages carry their own `file:line:` start, so no "pack:" goes in front. They
  // are printed before ok() is asked, so a failed run says why before it returns 1.
  for (const std::string& e : report.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!report.ok()) return 1;
  if (line.verbose) {
    // Counts milliseconds as a double, so the cast keeps fractions and %.0f rounds them: 12.7 ms
    // prints as 13. Reading the command line is not in the time, as `start` is taken after it.
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("pack: %zu symbols; %s %zu bytes; %s %zu bytes; %.0f ms\n", report.symbols,
                options.scenePath.c_str(), report.sceneBytes, options.appliPath.c_str(),
                report.appliBytes, ms);
  }
  return 0;
}

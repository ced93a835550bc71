// render: a package to a PNG of one screen (or its flat SVG): the real game on the headless
// platform, after an optional script of play commands.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/platform/files/file_writer.h"
#include "engine/platform/files/package_lookup.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "tools/common/command_line.h"
#include "tools/common/size_text.h"

#include "shell/host.h"
#include "tools/play/session.h"

namespace {

namespace fs = std::filesystem;
using namespace dressup;

constexpr const char* kDescription =
    "A package to a PNG of one screen (or its flat SVG): the real game on the headless platform,\n"
    "after an optional script of play commands.\n";

// The two sizes start at the shell's natural screen, and an empty path means that the option was
// not given.
struct Options {
  fs::path package;
  int width = shell::kNaturalScreen.width, height = shell::kNaturalScreen.height;
  fs::path png, svg, script;
};

// The options, or the status to exit with (after the help or a mistake).
std::variant<Options, int> parse(int argc, char** argv) {
  Options o;
  std::string size;
  CLI::App app{kDescription, "render"};
  app.set_help_flag("-h,--help", "this text");
  app.add_option("PACKAGE", o.package,
                 "the content package (default: Appli.pak beside this program)");
  app.add_option("--size", size,
                 "the screen in pixels (default 800x664: the stage at 1:1 below the ad band)")
      ->type_name("WxH")
      ->check(dressup::tools::sizeTextCheck(16384));
  app.add_option("--out", o.png, "the PNG to write (default screen.png unless --svg is given)")
      ->type_name("FILE.png");
  app.add_option("--svg", o.svg, "the screen as a flat SVG")->type_name("FILE.svg");
  app.add_option("--script", o.script, "play commands, one a line, run before the screen is taken")
      ->type_name("FILE");
  if (const std::optional<int> status = dressup::tools::parseCommandLine(app, argc, argv))
    return *status;
  // Width and height change together, and only when the text parses; without --size the natural
  // screen stands.
  if (const auto parsed = dressup::tools::parseSizeText(size, 16384)) {
    o.width = parsed->width;
    o.height = parsed->height;
  }
  if (o.package.empty()) o.package = platform::programFolder() / shell::kPackageFile;
  // The default picture is for a run that names no output. With --svg alone no PNG is written;
  // with both options, both files are.
  if (o.png.empty() && o.svg.empty()) o.png = "screen.png";
  return o;
}

// The real game on the headless platform, after the script.
class Screen {
 public:
  // Checks the package and reads the whole script before starting the game, so a wrong path fails
  // early and without side effects. On false, `error` holds the reason.
  bool open(const Options& o, std::string& error) {
    if (!fs::is_regular_file(o.package))
      return error = "no package at " + o.package.string(), false;
    std::vector<std::string> lines;
    if (!o.script.empty()) {
      std::ifstream in(o.script);
      if (!in) return error = "cannot read the script " + o.script.string(), false;
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    play::SessionOptions so;
    so.content = o.package;
    so.screen = {o.width, o.height};
    session_ = std::make_unique<play::Session>(std::move(so));
    session_->settle();
    // The script's commands need a scene to act on, so a package that gave none ends the run here,
    // before the first of them.
    if (!session_->sceneRoot()) return error = "the package did not load", false;
    // Answers go to standard output in script order. A command that answers "error: ..." is
    // printed like the rest: the script continues and the exit status does not change.
    for (const std::string& line : lines)
      for (const std::string& out : session_->run(line)) std::cout << out << "\n";
    return true;
  }
  // Valid only after `open` has succeeded, since that is what creates the session.
  display::Stage& stage() { return session_->stage(); }

 private:
  // Kept as a member because the stage is still drawn from after `open` returns.
  std::unique_ptr<play::Session> session_;
};

}  // namespace

int main(int argc, char** argv) {
  std::variant<Options, int> parsed = parse(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  // Points into `parsed`, which therefore has to stay alive and unchanged until the end of main.
  const Options* options = &std::get<Options>(parsed);
  std::string error;
  Screen screen;
  if (!screen.open(*options, error)) {
    std::cerr << "render: " << error << "\n";
    return 1;
  }
  // Both outputs show the same moment, as no command or step runs between them. A failed SVG write
  // returns at once, so the PNG is then not attempted.
  if (!options->svg.empty()) {
    const std::string svg = render::exportSvg(screen.stage(), options->width, options->height);
    // The bytes are a view of `svg`, not a copy, so the string must outlive the call.
    const platform::WriteResult written = platform::writeFileAtomically(
        options->svg, {reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
    if (!written) {
      std::cerr << "render: cannot write " << options->svg << ": " << written.error << "\n";
      return 1;
    }
  }
  if (!options->png.empty()) {
    // Drawn once and encoded as the rows come: a large screen is never held whole. Over the
    // opaque background every pixel is opaque, which makes it an RGB PNG.
    render::Renderer renderer;
    // The last argument asks for an alpha channel, needed only if the clear colour is not fully
    // opaque: alpha 255 gives false. The renderer is made first because its options decide this.
    render::PngRows png(options->width, options->height, renderer.options().clearColor.a != 255);
    const bool drawn =
        renderer.drawInStripes(screen.stage(), options->width, options->height,
                               [&](const platform::ImageView& rows, int) { return png.add(rows); });
    // An empty result stands for failure in either drawing or encoding. The write below is then
    // skipped, so a picture already at that path is left alone.
    const std::vector<uint8_t> encoded = drawn ? png.finish() : std::vector<uint8_t>{};
    const platform::WriteResult written =
        encoded.empty() ? platform::WriteResult{false, "the screen could not be drawn or encoded"}
                        : platform::writeFileAtomically(options->png, encoded);
    if (!written) {
      std::cerr << "render: cannot write " << options->png << ": " << written.error << "\n";
      return 1;
    }
  }
  return 0;
}

// render: a package to a PNG of one screen (or its flat SVG): the real game on the headless
// platform, after an optional script of play commands.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/files/file_writer.h"
#include "engine/render/renderer.h"
#include "tools/common/size_text.h"

#include "tools/play/session.h"

namespace {

namespace fs = std::filesystem;
using namespace dressup;

constexpr std::string_view kUsage =
    "usage: render [PACKAGE] [--size WxH] [--out FILE.png] [--svg FILE.svg] [--script FILE]\n"
    "  PACKAGE   the content package (default: Appli.pak beside this program)\n"
    "  --size    the screen in pixels (default 800x664: the stage at 1:1 below the ad band)\n"
    "  --out     the PNG to write (default screen.png unless --svg is given)\n"
    "  --svg     the screen as a flat SVG\n"
    "  --script  play commands, one a line, run before the screen is taken\n";

struct Options {
  fs::path package;
  int width = 800, height = 664;
  fs::path png, svg, script;
};

fs::path programFolder(const char* argv0) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) self = fs::absolute(argv0);
  return self.parent_path();
}

std::optional<Options> parse(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](fs::path& out) {
      if (i + 1 >= argc) return error = std::string(a) + " needs a value", false;
      out = argv[++i];
      return true;
    };
    if (a == "--size") {
      const auto size =
          i + 1 < argc ? dressup::tools::parseSizeText(argv[++i], 16384) : std::nullopt;
      if (!size) return error = "--size takes WxH, each 1..16384", std::nullopt;
      o.width = size->width;
      o.height = size->height;
    } else if (a == "--out") {
      if (!value(o.png)) return std::nullopt;
    } else if (a == "--svg") {
      if (!value(o.svg)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (!a.empty() && a[0] == '-') {
      return error = "unknown option " + std::string(a), std::nullopt;
    } else if (o.package.empty()) {
      o.package = a;
    } else {
      return error = "more than one package given", std::nullopt;
    }
  }
  if (o.package.empty()) o.package = programFolder(argv[0]) / "Appli.pak";
  if (o.png.empty() && o.svg.empty()) o.png = "screen.png";
  return o;
}

// The real game on the headless platform, after the script.
class Screen {
 public:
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
    if (!session_->sceneRoot()) return error = "the package did not load", false;
    for (const std::string& line : lines)
      for (const std::string& out : session_->run(line)) std::cout << out << "\n";
    return true;
  }
  display::Stage& stage() { return session_->stage(); }

 private:
  std::unique_ptr<play::Session> session_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<Options> options = parse(argc, argv, error);
  if (!options) {
    std::cerr << "render: " << error << "\n" << kUsage;
    return 2;
  }
  Screen screen;
  if (!screen.open(*options, error)) {
    std::cerr << "render: " << error << "\n";
    return 1;
  }
  if (!options->svg.empty()) {
    const std::string svg = render::exportSvg(screen.stage(), options->width, options->height);
    const platform::WriteResult written = platform::writeFileAtomically(
        options->svg, {reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
    if (!written) {
      std::cerr << "render: cannot write " << options->svg << ": " << written.error << "\n";
      return 1;
    }
  }
  if (!options->png.empty()) {
    render::Renderer renderer;
    render::Image image(options->width, options->height);
    renderer.drawFrame(screen.stage(), image);
    if (const platform::WriteResult written = image.savePng(options->png); !written) {
      std::cerr << "render: cannot write " << options->png << ": " << written.error << "\n";
      return 1;
    }
  }
  return 0;
}

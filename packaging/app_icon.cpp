// app_icon: the program's icon, taken from the package at build time: one named view of the game
// as loaded (the doll), framed on another (her head), drawn alone over transparency by the game's
// own renderer, as PNGs of the given sizes and as a scalable SVG.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/render/renderer.h"
#include "tools/common/command_line.h"

#include "tools/play/session.h"

namespace {

namespace fs = std::filesystem;
using namespace dressup;

constexpr const char* kDescription =
    "The program's icon from the package: one view alone, framed on another, as PNGs and SVG.\n";

struct Png {
  int size = 0;
  fs::path file;
};

// The parsed command line. An empty `svg` means no SVG is written, and an empty `pngs` means no
// PNG; parse() refuses both being empty.
struct Options {
  fs::path package;
  std::string view, frame;
  double margin = 0.1;
  fs::path svg;
  std::vector<Png> pngs;
};

// Splits at the first colon, so the file name may contain further colons: "64:a.png" gives size 64
// and file a.png. A missing colon or an empty file name yields nullopt.
std::optional<Png> parsePng(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return std::nullopt;
  Png png;
  auto [end, ec] = std::from_chars(text.data(), text.data() + colon, png.size);
  // The number must fill everything before the colon, so "64x:a.png" fails although 64 was read;
  // an empty or overflowing number fails through `ec`.
  if (ec != std::errc() || end != text.data() + colon || png.size < 1 || png.size > 4096)
    return std::nullopt;
  png.file = std::string(text.substr(colon + 1));
  return png;
}

// The options, or the status to exit with (after the help or a mistake).
std::variant<Options, int> parse(int argc, char** argv) {
  Options o;
  std::vector<std::string> pngs;
  CLI::App app{kDescription, "app_icon"};
  app.set_help_flag("-h,--help", "this text");
  app.add_option("PACKAGE", o.package, "the content package")->required();
  app.add_option("--view", o.view,
                 "the view drawn, a path below the scene root (scenario/body); nothing else shows")
      ->type_name("PATH")
      ->required();
  app.add_option("--frame", o.frame,
                 "the view whose box, squared and widened by M on each side, fills the icon")
      ->type_name("PATH")
      ->required();
  app.add_option("--margin", o.margin, "a fraction of the box's longer side")
      ->type_name("M")
      ->default_str("0.1")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--svg", o.svg, "the icon as a scalable SVG")->type_name("FILE");
  app.add_option("--png", pngs, "the icon as an N x N PNG; repeat for each size")
      ->type_name("N:FILE")
      ->check(CLI::Validator(
          [](const std::string& v) {
            return parsePng(v) ? std::string() : "takes N:FILE, N from 1 to 4096";
          },
          ""));
  if (const std::optional<int> status = tools::parseCommandLine(app, argc, argv)) return *status;
  for (const std::string& png : pngs) o.pngs.push_back(*parsePng(png));
  const char* missing = o.view.empty() || o.frame.empty() ? "--view and --frame name no view"
                        : o.svg.empty() && o.pngs.empty() ? "nothing to write"
                                                          : nullptr;
  if (missing) {
    std::fprintf(stderr, "app_icon: %s\n(app_icon --help for the options)\n", missing);
    return 2;
  }
  return o;
}

// Hides everything that is neither `view`, inside it, nor one of its ancestors.
void showAlone(display::ViewRef view) {
  // Climbs from the view to the root and hides the siblings at each level. The view's own
  // descendants are not touched, so parts hidden inside it stay hidden.
  for (display::ViewRef kept = view; kept.parent(); kept = kept.parent()) {
    display::ViewRef parent = kept.parent();
    for (size_t i = 0; i < parent.childCount(); ++i)
      if (parent.childAt(i) != kept) parent.childAt(i).setVisible(false);
  }
}

// The square around `box`, widened by `margin` of its longer side on each side.
display::Rect squareAround(const display::Rect& box, double margin) {
  // The margin counts twice, once for each side: a 100 x 60 box with margin 0.1 gives a side of
  // 120, which leaves 10 beyond the long direction's ends and 30 beyond the short one's.
  double side = std::max(box.width(), box.height()) * (1 + 2 * margin);
  double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
  return {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2};
}

// The SVG export paints the screen's background first; an icon has none.
std::string withoutBackground(std::string svg) {
  // Must match the exporter's text exactly, line break included; if it is not found, the SVG is
  // returned unchanged and keeps its background.
  constexpr std::string_view kBackground =
      "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  size_t at = svg.find(kBackground);
  if (at != std::string::npos) svg.erase(at, kBackground.size());
  return svg;
}

// The icons of `view`, framed so that `square` (stage units) fills each: the SVG and the PNGs
// the options name. 0, or 1 when a file cannot be written.
int drawIcons(play::Session& session, const Options& options, display::ViewRef view,
              const display::Rect& square) {
  display::ViewRef root = session.stage().root();
  // The view's top-level ancestor carries the framing (the renderer leaves the root's own matrix
  // out), so that both the renderer and the export see it.
  display::ViewRef top = view;
  while (top.parent() && top.parent() != root) top = top.parent();
  const display::Matrix topMatrix = top.matrix();
  auto frameTo = [&](int size) {
    double scale = size / square.width();
    top.setMatrix(display::Matrix{scale, 0, 0, scale, -square.x0 * scale, -square.y0 * scale} *
                  topMatrix);
  };

  if (!options.svg.empty()) {
    constexpr int kSvgSize = 256;  // nominal: the drawing scales
    frameTo(kSvgSize);
    std::ofstream out(options.svg, std::ios::binary);
    out << withoutBackground(render::exportSvg(session.stage(), kSvgSize, kSvgSize));
    if (!out.flush()) {
      std::fprintf(stderr, "app_icon: cannot write %s\n", options.svg.c_str());
      return 1;
    }
  }
  for (const Png& png : options.pngs) {
    frameTo(png.size);
    render::Renderer renderer(render::RendererOptions{.clearColor = {0, 0, 0, 0}});
    render::Image image(png.size, png.size);
    renderer.drawFrame(session.stage(), image);
    if (!image.savePng(png.file)) {
      std::fprintf(stderr, "app_icon: cannot write %s\n", png.file.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::variant<Options, int> parsed = parse(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options* options = &std::get<Options>(parsed);
  if (!fs::is_regular_file(options->package)) {
    std::fprintf(stderr, "app_icon: no package at %s\n", options->package.c_str());
    return 1;
  }
  play::SessionOptions so;
  so.content = options->package;
  so.audioDevice = false;
  play::Session session(std::move(so));
  session.settle();
  if (!session.sceneRoot()) {
    std::fprintf(stderr, "app_icon: the package did not load\n");
    return 1;
  }
  display::ViewRef view = session.find(options->view);
  display::ViewRef frame = session.find(options->frame);
  if (!view || !frame) {
    std::fprintf(stderr, "app_icon: no view %s in the package\n",
                 (!view ? options->view : options->frame).c_str());
    return 1;
  }
  showAlone(view);
  display::ViewRef root = session.stage().root();
  std::optional<display::Rect> box = frame.bounds(root);
  if (!box || !(box->width() > 0) || !(box->height() > 0)) {
    std::fprintf(stderr, "app_icon: %s draws nothing\n", options->frame.c_str());
    return 1;
  }
  return drawIcons(session, *options, view, squareAround(*box, options->margin));
}

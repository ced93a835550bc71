// The real art, checked in the real game on the real package: every control is big enough for a
// finger on the phones it is played on, the facts that art and game share agree, the intro and
// the result screen move, and the package keeps to its budget. The measured sizes are printed,
// so that the run shows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/renderer.h"
#include "game/facts.h"
#include "tools/play/session.h"

namespace dressup {
namespace {

using display::Point;
using display::Rect;
using display::Rgba;
using display::ViewRef;

// The stage is stretched over the screen below the 64-pixel band, so a stage unit is a different
// number of CSS pixels across and down on each screen.
struct Screen {
  const char* name;
  double canvasWidth, canvasHeight, pixelRatio;
  double acrossPx() const { return canvasWidth / 800 / pixelRatio; }
  double downPx() const { return (canvasHeight - 64) / 600 / pixelRatio; }
};
const Screen kScreens[] = {
    {"Pixel 7 landscape", 2401, 1081, 2.625},
    {"844 x 390 phone", 2532, 1170, 3},
    {"4:3 tablet", 2048, 1536, 2},
};
constexpr double kFingerPx = 44;    // the smallest target both phone platforms ask for
constexpr double kLabelPx = 12;     // the smallest type a child reads on a phone
constexpr double kCapHeight = 0.7;  // of the bundled font's em

// The smallest size in CSS pixels that a box of w x h stage units takes on any of the screens.
double smallestPx(double w, double h) {
  double px = 1e9;
  for (const Screen& s : kScreens) px = std::min({px, w * s.acrossPx(), h * s.downPx()});
  return px;
}

std::string numbered(std::string_view prefix, int n, std::string_view suffix = {}) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return std::string(prefix) + digits + std::string(suffix);
}

class ArtTest : public ::testing::Test {
 protected:
  void SetUp() override { start({800, 664}); }
  void start(platform::ScreenSize screen) {
    play::SessionOptions options;
    options.content = DRESSUP_TEST_APPLI_PAK;
    options.screen = screen;
    session_ = std::make_unique<play::Session>(std::move(options));
    image_ = std::make_unique<render::Image>(screen.width, screen.height);
    ASSERT_TRUE(session_->sceneRoot()) << "the game scene did not load";
  }

  void run(std::string_view command) {
    std::vector<std::string> out = session_->run(command);
    EXPECT_TRUE(out.empty()) << command << ": " << (out.empty() ? "" : out[0]);
  }
  ViewRef view(std::string_view path) {
    ViewRef v = session_->find(path);
    EXPECT_TRUE(v) << "no view " << path;
    return v;
  }
  Rect box(std::string_view path) {
    std::optional<Rect> b = view(path).bounds(session_->sceneRoot());
    EXPECT_TRUE(b) << path << " draws nothing";
    return b.value_or(Rect{});
  }
  display::ColorTransform ct(std::string_view path) { return view(path).colorTransform(); }

  // The screen as the player sees it.
  const render::Image& frame() {
    renderer_.drawFrame(session_->stage(), *image_);
    return *image_;
  }
  Rgba at(const render::Image& image, Point stagePoint) {
    Point p = session_->toScreen(stagePoint);
    return image.pixel(int(std::lround(p.x)), int(std::lround(p.y)));
  }
  // The keepsake frame's gold edge.
  static bool isFrameGold(Rgba c) { return c.r > 200 && c.g > 130 && c.g < 215 && c.b < 130; }
  // A point of the doll's own coordinates on the stage.
  Point onDoll(double x, double y) {
    ViewRef doll = view("scenario/body");
    return {doll.x() + doll.scaleX() * x, doll.y() + doll.scaleY() * y};
  }

  // Each control of `paths` is at least a finger in both directions on every screen, and a
  // press at the middle of each edge of its box (two units inside) reaches it: the hit area
  // spans the box, round and rounded corners aside.
  void expectFingerSized(const std::string& screen, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      Rect b = box(path);
      noteSmallest(path, b.width(), b.height());
      std::printf("%-12s %-40s %5.1f x %5.1f units\n", screen.c_str(), path.c_str(), b.width(),
                  b.height());
      EXPECT_GE(smallestPx(b.width(), b.height()), kFingerPx) << path;
      ViewRef control = view(path);
      double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
      for (Point corner :
           {Point{b.x0 + 2, cy}, Point{b.x1 - 2, cy}, Point{cx, b.y0 + 2}, Point{cx, b.y1 - 4}}) {
        ViewRef hit = session_->stage().hitTarget(session_->toScreen(corner));
        while (hit && hit != control) hit = hit.parent();
        EXPECT_TRUE(hit) << path << " does not take a press at " << corner.x << "," << corner.y;
      }
    }
  }

  void noteSmallest(const std::string& path, double w, double h) {
    for (size_t i = 0; i < std::size(kScreens); ++i) {
      const Screen& s = kScreens[i];
      Smallest& m = smallest_[i];
      if (w * s.acrossPx() < m.across) m.across = w * s.acrossPx(), m.acrossPath = path;
      if (h * s.downPx() < m.down) m.down = h * s.downPx(), m.downPath = path;
    }
  }
  void printSmallest() {
    for (size_t i = 0; i < std::size(kScreens); ++i)
      std::printf("smallest on the %-18s %5.1f CSS px across (%s), %5.1f down (%s)\n",
                  kScreens[i].name, smallest_[i].across, smallest_[i].acrossPath.c_str(),
                  smallest_[i].down, smallest_[i].downPath.c_str());
  }
  struct Smallest {
    double across = 1e9, down = 1e9;
    std::string acrossPath, downPath;
  };
  Smallest smallest_[std::size(kScreens)];

  std::unique_ptr<play::Session> session_;
  render::Renderer renderer_;
  std::unique_ptr<render::Image> image_;
};

std::vector<std::string> range(std::string_view prefix, int count, std::string_view suffix = {}) {
  std::vector<std::string> out;
  for (int n = 1; n <= count; ++n) out.push_back(numbered(prefix, n, suffix));
  return out;
}

namespace facts = game::facts;

// The tabs' words, in the game's order.
const std::vector<std::string> kTabs = [] {
  std::vector<std::string> words;
  for (const facts::Tab& t : facts::kTabs) words.emplace_back(t.word);
  return words;
}();

// The controls a player presses in a tab's group: its items and swatches and the other buttons,
// not the marks that dress the swatches.
std::vector<std::string> pressedIn(const facts::Tab& tab) {
  std::vector<std::string> names;
  for (const facts::ItemCategory& c : facts::kItemCategories)
    if (c.tab == tab.word)
      for (const std::string& n : range(c.word, c.count)) names.push_back(n);
  for (const facts::SwatchFamily* f : facts::kSwatchFamilies)
    if (f->tab == tab.word)
      for (const std::string& n : range(f->controlPrefix, f->count(), f->controlSuffix))
        names.push_back(n);
  for (const std::string& n : facts::expand(tab.members))
    if (n.ends_with("_bt") && std::find(names.begin(), names.end(), n) == names.end())
      names.push_back(n);
  return names;
}

TEST_F(ArtTest, EveryControlIsAFingerWide) {
  expectFingerSized(
      "intro",
      {"play_button/play_bt", "credits_mc/credits_bt", "mySoundButton",
       "play_button/buythisdoll_mc/buythisdoll_bt", "play_button/googleplay_mc/googleplay_bt",
       "play_button/brimsel_logo_mc/brimsel_logo_bt", "play_button/brimsel_mc/brimsel_bt",
       "play_button/tollup_mc/tollup_bt", "play_button/yir_mc/yir_bt"});
  run("press credits_mc/credits_bt");
  expectFingerSized("intro", {"credits_mc/closecredits_bt"});
  run("press credits_mc/closecredits_bt");
  run("press play_button/play_bt");
  std::vector<std::string> tabs;
  for (const std::string& t : kTabs) tabs.push_back("main_menu/" + t + "_bt");
  expectFingerSized("dressing", tabs);
  expectFingerSized("dressing",
                    {"other_menu/shuffle_bt", "other_menu/reset_bt", "other_menu/done_bt"});
  for (const facts::Tab& tab : facts::kTabs) {
    run("press main_menu/" + std::string(tab.word) + "_bt");
    std::vector<std::string> paths;
    for (const std::string& n : pressedIn(tab)) paths.push_back("main_menu/" + n);
    expectFingerSized(std::string(tab.word), paths);
  }
  run("press other_menu/done_bt");
  expectFingerSized("result",
                    {"save_menu/replay_bt", "save_menu/moregames_bt",
                     "save_menu/picture_button/save_bt", "save_menu/credits02_mc/credits02_bt"});
  run("press save_menu/credits02_mc/credits02_bt");
  expectFingerSized("result", {"save_menu/credits02_mc/closecredits_bt"});
  printSmallest();
}

// The label is the tab's lowest ink in its text colour; the height of its first letter, a
// capital, is measured on the screen (four pixels a unit) and read as type of the size whose
// capitals are that high.
TEST_F(ArtTest, TabLabelsAreReadable) {
  start({3200, 64 + 2400});
  run("press play_button/play_bt");
  const double step = 0.25;
  const render::Image& image = frame();
  auto ink = [&](double x, double y) {
    Rgba p = at(image, {x, y});
    return p.r < 150 && p.g < 100 && p.b < 150;  // the plum of the labels
  };
  double downPx = 1e9;
  for (const Screen& s : kScreens) downPx = std::min(downPx, s.downPx());
  for (const std::string& t : kTabs) {
    Rect b = box("main_menu/" + t + "_bt");
    double y0 = (b.y0 + b.y1) / 2 + 8, left = b.x1;
    for (double y = y0; y < b.y1 - 2; y += step)
      for (double x = b.x0 + 3; x < std::min(left, b.x1 - 3); x += step)
        if (ink(x, y)) left = x;
    double top = -1, bottom = -1;
    for (double y = y0; y < b.y1 - 2; y += step) {
      bool row = false;
      for (double x = left; x < left + 5 && !row; x += step) row = ink(x, y);
      if (row) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    double cap = top < 0 ? 0 : bottom - top + step;
    double px = cap / kCapHeight * downPx;
    std::printf("tab label    %-20s capitals %4.1f units high: %4.1f CSS px type\n",
                (t + "_bt").c_str(), cap, px);
    EXPECT_GE(px, kLabelPx) << t;
  }
}

// The art's start-up colours are the ones the game's own handlers bring back.
TEST_F(ArtTest, DefaultColoursAreTheGames) {
  struct Layer {
    std::string path;
    std::string restore;  // the press that brings the game's default back
  };
  const std::vector<Layer> layers = {
      {"hair", "scenario/body/hair"},
      {"bang", "scenario/body/hair"},
      {"eyes/eye01", "scenario/body/eyes"},
      {"eyes/eye02", "scenario/body/eyes"},
      {"head", "scenario/body/body"},
      {"body", "scenario/body/body"},
      {"lips", "scenario/body/lips"},
      {"eyes/eyeshadow01", "other_menu/reset_bt"},
      {"eyes/eyeshadow02", "other_menu/reset_bt"},
  };
  std::vector<display::ColorTransform> art;
  for (const Layer& l : layers) art.push_back(ct("scenario/body/" + l.path));
  display::ColorTransform eyebrows = ct("scenario/body/eyebrows");
  run("press play_button/play_bt");
  run("press main_menu/hair_color_05");  // every default below is then written by the game
  run("press main_menu/skintone_bt");
  run("press main_menu/skin06");
  for (size_t i = 0; i < layers.size(); ++i) run("press " + layers[i].restore);
  for (size_t i = 0; i < layers.size(); ++i) {
    display::ColorTransform game = ct("scenario/body/" + layers[i].path);
    EXPECT_EQ(art[i], game) << layers[i].path;
  }
  // the eyebrows start in the hair colour
  EXPECT_EQ(std::make_tuple(eyebrows.ro, eyebrows.go, eyebrows.bo),
            std::make_tuple(art[0].ro, art[0].go, art[0].bo));
}

// The doll stands where the game puts her back on replay.
TEST_F(ArtTest, TheDollsHomeIsTheGames) {
  Point art{view("scenario/body").x(), view("scenario/body").y()};
  run("press play_button/play_bt");
  run("press other_menu/done_bt");
  run("press save_menu/replay_bt");
  EXPECT_EQ(view("scenario/body").x(), art.x);
  EXPECT_EQ(view("scenario/body").y(), art.y);
}

// Each garment's thumbnail carries the colour that dropping it gives the doll.
TEST_F(ArtTest, ThumbnailsWearTheColourTheyGive) {
  run("press play_button/play_bt");
  for (const facts::ItemCategory& c : facts::kItemCategories) {
    if (c.effect != facts::ItemEffect::Garment && c.effect != facts::ItemEffect::Dress) continue;
    run("press main_menu/" + std::string(c.tab) + "_bt");
    for (int n = 1; n <= c.count; ++n) {
      std::string item = numbered(c.word, n);
      run("drag main_menu/" + item + " 225 330");
      display::ColorTransform worn = ct("scenario/body/" + std::string(c.layer));
      display::ColorTransform shown = ct("main_menu/" + item + "/look");
      EXPECT_EQ(std::make_tuple(shown.ro, shown.go, shown.bo),
                std::make_tuple(worn.ro, worn.go, worn.bo))
          << item;
    }
  }
}

// A swatch's face shows the colour that its press gives the doll's layer, on the screen.
TEST_F(ArtTest, SwatchesShowTheColourTheyGive) {
  run("press play_button/play_bt");
  run("press main_menu/extra_bt");
  run("drag main_menu/extra04 225 330");  // the bow, to show the accessory colour
  struct Family {
    std::string tab;
    std::vector<std::string> swatches;
    Point onLayer;  // a point of the layer's main fill, in the doll's coordinates
  };
  auto swatches = [](const facts::SwatchFamily& f) {
    return range(f.controlPrefix, f.count(), f.controlSuffix);
  };
  const std::vector<Family> families = {
      {"hair", swatches(facts::kHairColours), {0, 20}},
      {"eye", swatches(facts::kEyeColours), {-29, 71.5}},
      {"skintone", swatches(facts::kSkinTones), {-25, 95}},
      {"extra", swatches(facts::kAccessoryColours), {50, 14}},
  };
  for (const Family& f : families) {
    run("press main_menu/" + f.tab + "_bt");
    for (const std::string& s : f.swatches) {
      run("press main_menu/" + s);
      const render::Image& image = frame();
      Rect b = box("main_menu/" + s);
      // the colour circle: the centre of a one-slot swatch, the left of a wider one
      Point face = b.width() > 100 ? Point{b.x0 + b.width() / 4 + 4, (b.y0 + b.y1) / 2}
                                   : Point{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
      if (f.tab == "skintone" || f.tab == "extra") face = {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
      Rgba swatch = at(image, face);
      Rgba doll = at(image, onDoll(f.onLayer.x, f.onLayer.y));
      EXPECT_NEAR(swatch.r, doll.r, 3) << s;
      EXPECT_NEAR(swatch.g, doll.g, 3) << s;
      EXPECT_NEAR(swatch.b, doll.b, 3) << s;
    }
  }
}

// Every screen lives a little, outside the doll: the stage's pixels that change at some moment
// of a second, seen every eighth of it.
TEST_F(ArtTest, EveryScreenMoves) {
  auto oneSecond = [&](const std::string& screen) {
    Rect doll = box("scenario/body");
    render::Image before(800, 664), now(800, 664);
    std::vector<bool> changed(800 * 664, false);
    render::Renderer().drawFrame(session_->stage(), before);
    for (int k = 0; k < 8; ++k) {
      run("advance 125");
      render::Renderer().drawFrame(session_->stage(), now);
      for (int y = 64; y < 664; ++y)
        for (int x = 0; x < 800; ++x)
          if (!doll.contains({double(x), double(y - 64)}) &&
              !(before.pixel(x, y) == now.pixel(x, y)))
            changed[size_t(y) * 800 + size_t(x)] = true;
      std::swap(before, now);
    }
    double moved = double(std::count(changed.begin(), changed.end(), true));
    std::printf("%-8s %.2f %% of the stage's pixels change within a second\n", screen.c_str(),
                100.0 * moved / (800 * 600));
    EXPECT_GT(moved, 0.01 * 800 * 600) << screen;
  };
  oneSecond("intro");
  run("press play_button/play_bt");
  oneSecond("dressing");
  run("press other_menu/done_bt");
  oneSecond("result");
}

// On the result screen the doll, with her tallest hairstyle and the crown, lies inside the
// print's opening with a margin: walking out from her middle over the print alone, the frame's
// gold comes only beyond her box.
TEST_F(ArtTest, TheKeepsakeHoldsTheDoll) {
  run("press play_button/play_bt");
  run("drag main_menu/hair04 225 300");  // the bun
  run("press main_menu/extra_bt");
  run("drag main_menu/extra05 225 300");  // the tiara
  run("press other_menu/done_bt");
  Rect doll = box("scenario/body");
  view("scenario/body").setVisible(false);
  const render::Image& image = frame();
  auto gold = [&](Point p) { return isFrameGold(at(image, p)); };
  const double margin = 4;
  Point middle{(doll.x0 + doll.x1) / 2, (doll.y0 + doll.y1) / 2};
  struct Walk {
    const char* side;
    Point step;
    double edge;  // the doll's edge in the walk's direction
  };
  for (const Walk& w : {Walk{"top", {0, -1}, doll.y0}, Walk{"bottom", {0, 1}, doll.y1},
                        Walk{"left", {-1, 0}, doll.x0}, Walk{"right", {1, 0}, doll.x1}}) {
    Point p = middle;
    while (p.x > 0 && p.x < 800 && p.y > 0 && p.y < 600 && !gold(p))
      p = {p.x + w.step.x, p.y + w.step.y};
    double frame = w.step.x ? p.x : p.y;
    double room = (w.step.x + w.step.y) * (frame - w.edge);
    std::printf("keepsake     the frame %5.1f units beyond the doll's %s\n", room, w.side);
    EXPECT_GE(room, margin) << w.side;
  }
}

// The keepsake's card covers the whole picture, and on the result screen the panel stands on its
// left part, clear of the frame: walking left from the doll's middle, the frame's gold ends right
// of the panel.
TEST_F(ArtTest, TheKeepsakeFillsThePictureBesideThePanel) {
  run("press play_button/play_bt");
  run("press other_menu/done_bt");
  render::Image picture = renderer_.snapshot(view("scenario"), 800, 600, Rgba{255, 255, 255, 255});
  constexpr int kBlock = 16;
  int white = 0;
  for (int by = 0; by < 600; by += kBlock)
    for (int bx = 0; bx < 800; bx += kBlock) {
      bool plain = true;
      for (int y = by; y < by + kBlock && plain; ++y)
        for (int x = bx; x < bx + kBlock && plain; ++x) {
          Rgba c = picture.pixel(x, y);
          plain = c.r == 255 && c.g == 255 && c.b == 255;
        }
      white += plain;
    }
  EXPECT_EQ(white, 0) << "blocks of plain white in the picture";

  view("save_menu/twinkles").setVisible(false);  // they play over the print's right part
  Rect panel = box("save_menu");
  Rect doll = box("scenario/body");
  view("scenario/body").setVisible(false);
  view("save_menu").setVisible(false);
  const render::Image& image = frame();
  Point p{(doll.x0 + doll.x1) / 2, (doll.y0 + doll.y1) / 2};
  while (p.x > 0 && !isFrameGold(at(image, p))) --p.x;
  while (p.x > 0 && isFrameGold(at(image, p))) --p.x;
  std::printf("keepsake     the panel ends at x %.1f, the frame at %.1f, the doll at %.1f\n",
              panel.x1, p.x, doll.x0);
  EXPECT_GT(p.x, 0) << "no frame left of the doll";
  EXPECT_LT(panel.x1, p.x);
  EXPECT_LT(panel.x1, doll.x0);
}

// The room's loops lie outside the picture: two presses a moment apart save the same picture.
TEST_F(ArtTest, ThePictureDoesNotDependOnTheMoment) {
  run("press play_button/play_bt");
  run("press other_menu/done_bt");
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  std::filesystem::path a = dir / "art_test_moment_a.jpg", b = dir / "art_test_moment_b.jpg";
  session_->run("picture " + a.string());
  run("advance 333");
  session_->run("picture " + b.string());
  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_FALSE(bytes(a).empty());
  EXPECT_EQ(bytes(a), bytes(b));
  std::filesystem::remove(a);
  std::filesystem::remove(b);
}

TEST_F(ArtTest, ThePackageKeepsToItsBudget) {
  auto bytes = std::filesystem::file_size(DRESSUP_TEST_APPLI_PAK);
  std::printf("Appli.pak: %ju bytes of 2 MiB\n", uintmax_t(bytes));
  EXPECT_LE(bytes, 2u << 20);
}

}  // namespace
}  // namespace dressup

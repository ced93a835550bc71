// The commands a play session takes, one a line: a table of names, argument counts and runners.

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/render/renderer.h"
#include "shell/main.h"
#include "tools/play/session.h"

namespace dressup::play {

using display::Point;
using display::ViewRef;
using platform::headless::formatNumber;

namespace {

std::optional<double> parseNumber(std::string_view text) {
  // strtod needs a terminated string, which a view does not promise.
  std::string s(text);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The whole text must be used up, which refuses "12px". The finite test refuses "nan", "inf" and
  // numbers too large for a double, such as 1e999.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A whole number in base 10 (a leading zero is no octal: `010` is ten); a key code may be written
// in hex with a 0x prefix, as key codes are listed.
std::optional<long long> parseInteger(std::string_view text, bool hexAllowed = false) {
  // The sign is taken off first and the rest read as unsigned, so that the lowest 64-bit value,
  // whose magnitude exceeds the highest positive one, can be read too.
  const bool negative = text.starts_with('-');
  std::string_view digits = negative ? text.substr(1) : text;
  int base = 10;
  if (hexAllowed && (digits.starts_with("0x") || digits.starts_with("0X"))) {
    digits.remove_prefix(2);
    base = 16;
  }
  // Looking at the first character refuses a second sign, as in "--5", and an empty number, such
  // as a bare "-" or "0x".
  if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0]))) return std::nullopt;
  unsigned long long magnitude = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  const unsigned long long limit = negative ? 1ULL << 63 : (1ULL << 63) - 1;
  if (magnitude > limit) return std::nullopt;
  // The magnitude 2^63 does not fit a signed value, so it cannot be converted and then negated
  // like the others.
  if (negative) return magnitude == 1ULL << 63 ? INT64_MIN : -static_cast<long long>(magnitude);
  return static_cast<long long>(magnitude);
}

// A view's path from the scene root, or its name where it is outside the scene, for messages.
std::string describe(ViewRef view, ViewRef sceneRoot) {
  if (!view) return "nothing";
  std::string path;
  // Climbs from the view to the scene root, putting each name in front. A view outside the scene
  // gets the path from its topmost parent.
  for (ViewRef v = view; v && !(v == sceneRoot); v = v.parent()) {
    // A view without a name shows as '@' and its class name.
    const std::string& name = v.name().empty() ? "@" + v.className() : v.name();
    path = path.empty() ? name : name + "/" + path;
  }
  // The path is empty only if the view is the scene root itself, as each step of the climb adds a
  // name.
  return path.empty() ? "the scene root" : path;
}

using Args = std::span<const std::string_view>;  // the words after the command's name

// Runs one command against the session and collects its output lines. Failures are reported as
// "error: " lines, not thrown. A helper that returns an empty point or view has already added its
// line, so its caller simply stops.
struct Runner {
  Session& s;
  std::vector<std::string>& out;

  void fail(std::string message) { out.push_back("error: " + std::move(message)); }

  // Takes game coordinates and returns the screen point that the event loop expects.
  std::optional<Point> gamePoint(std::string_view x, std::string_view y) {
    auto px = parseNumber(x), py = parseNumber(y);
    if (!px || !py) {
      fail("bad point " + std::string(x) + " " + std::string(y));
      return std::nullopt;
    }
    // The runtime refuses pointer positions beyond a billion pixels; say so here.
    const Point screen = s.toScreen({*px, *py});
    // Written as a negated comparison so that NaN is refused as well; a plain test for greater
    // would let it through.
    if (!(std::fabs(screen.x) <= 1e9) || !(std::fabs(screen.y) <= 1e9)) {
      fail("point " + std::string(x) + " " + std::string(y) + " is out of range");
      return std::nullopt;
    }
    return screen;
  }

  // An unloaded scene is reported apart from a wrong path, since no path can be found before there
  // is a scene.
  ViewRef view(std::string_view path) {
    if (!s.sceneRoot()) {
      fail(s.notLoaded());
      return {};
    }
    ViewRef v = s.find(path);
    if (!v) fail("no view " + std::string(path));
    return v;
  }

  // A drag in progress brings its item under the pointer before the press lands: the press goes
  // to whatever is topmost then, which may not be the view that was asked for.
  void pressOn(ViewRef wanted, Point p) {
    s.loop().pointerMove(p);
    // Described before the press: its handlers may remove both.
    const ViewRef target = s.stage().hitTarget(p);
    std::string elsewhere;
    if (!hitBelongsTo(target, wanted)) {
      elsewhere = "the press went to " + describe(target, s.sceneRoot()) + ", not " +
                  describe(wanted, s.sceneRoot());
    }
    // The press is delivered even if another view is on top, and only then reported. The command
    // goes on after such an error, so its effects remain and the pointer is still released where
    // the command does that.
    s.loop().pointerDown(p);
    if (!elsewhere.empty()) fail(std::move(elsewhere));
  }

  // A view that exists but offers no point to press is reported as covered.
  std::optional<Point> pointOf(std::string_view path) {
    ViewRef v = view(path);
    if (!v) return std::nullopt;
    auto p = s.pointOn(v);
    if (!p) fail("covered");
    return p;
  }

  void lines(const platform::headless::Recorder& recorder) {
    for (const std::string& line : recorder.lines()) out.push_back(line);
  }

  // press, release and click: the pointer goes down and up on a view.
  void onView(Args a, bool down, bool up) {
    ViewRef target = view(a[0]);
    auto p = pointOf(a[0]);
    if (!p) return;
    if (down) {
      // The point is fixed before the press, so the release lands on the same spot even if a
      // handler moves the view in between.
      pressOn(target, *p);
      s.settle();
    }
    if (up) s.loop().pointerUp(*p);
  }
  void press(Args a) { onView(a, true, false); }
  void release(Args a) { onView(a, false, true); }
  void click(Args a) { onView(a, true, true); }

  // down, move and up each send a single event to a game point, with no view looked up, no check
  // of what is hit and no settling.
  void down(Args a) {
    if (auto p = gamePoint(a[0], a[1])) s.loop().pointerDown(*p);
  }
  void move(Args a) {
    if (auto p = gamePoint(a[0], a[1])) s.loop().pointerMove(*p);
  }
  void up(Args a) {
    if (auto p = gamePoint(a[0], a[1])) s.loop().pointerUp(*p);
  }

  void drag(Args a) {
    // The destination is checked before anything is pressed, so a bad point does not leave the
    // pointer down halfway through a drag.
    auto to = gamePoint(a[1], a[2]);
    if (!to) return;
    ViewRef target = view(a[0]);
    auto from = pointOf(a[0]);
    if (!from) return;
    pressOn(target, *from);
    // The session settles after the press and again after the move, so handlers have acted on each
    // step before the release at the destination.
    s.settle();
    s.loop().pointerMove(*to);
    s.settle();
    s.loop().pointerUp(*to);
  }

  void advance(Args a) {
    display::EventLoop& loop = s.loop();
    auto ms = parseInteger(a[0]);
    if (!ms || *ms < 0 || *ms > Session::kMaxAdvanceMs) {
      return fail("advance takes a whole number of ms from 0 to " +
                  std::to_string(Session::kMaxAdvanceMs));
    }
    // Compared by subtraction, since the sum itself could overflow. `ms` is known not to be
    // negative here.
    if (loop.now() > INT64_MAX - *ms) return fail("advance: the virtual clock would overflow");
    loop.advanceTo(loop.now() + *ms);
  }

  // The two key names are tried first; anything else must be a whole number, in base 10 or in hex,
  // so 16 and 0x10 are the same key.
  void key(Args a) {
    display::EventLoop& loop = s.loop();
    if (a[0] == "menu") return loop.keyDown(display::keys::kMenu);
    if (a[0] == "back") return loop.keyDown(display::keys::kBack);
    // The range is checked before the cast to int, which would otherwise turn 4294967296 into 0.
    auto code = parseInteger(a[0], true);
    if (!code || *code < INT32_MIN || *code > INT32_MAX)
      return fail("key takes menu, back or a key code");
    loop.keyDown(static_cast<int>(*code));
  }

  void get(Args a) {
    ViewRef v = view(a[0]);
    if (!v) return;
    display::ColorTransform ct = v.colorTransform();
    // The line starts with the path as it was typed, so the output can be matched to its command.
    std::string line = std::string(a[0]);
    line += " state=" + std::to_string(v.state()) + "/" + std::to_string(v.stateCount());
    line += std::string(" visible=") + (v.visible() ? "1" : "0");
    line += " x=" + formatNumber(v.x()) + " y=" + formatNumber(v.y());
    line += " scaleX=" + formatNumber(v.scaleX()) + " scaleY=" + formatNumber(v.scaleY());
    line += " ct=" + formatNumber(ct.rm) + "," + formatNumber(ct.gm) + "," + formatNumber(ct.bm) +
            "," + formatNumber(ct.am) + "," + formatNumber(ct.ro) + "," + formatNumber(ct.go) +
            "," + formatNumber(ct.bo) + "," + formatNumber(ct.ao);
    // The bounds are asked for relative to the scene root, and may be absent, in which case the
    // line still has a box field.
    auto box = v.bounds(s.sceneRoot());
    if (box) {
      line += " box=" + formatNumber(box->x0) + "," + formatNumber(box->y0) + "," +
              formatNumber(box->x1) + "," + formatNumber(box->y1);
    } else {
      line += " box=none";
    }
    line += " index=" + std::to_string(v.index());
    out.push_back(line);
  }

  // Draws the stage as it stands, without moving the clock or settling first, in an image of the
  // current stage size. Success adds no line.
  void shot(Args a) {
    platform::ScreenSize size = s.platform().app.stageSize();
    render::Renderer renderer;
    render::Image image(size.width, size.height);
    renderer.drawFrame(s.stage(), image);
    const std::filesystem::path path{std::string(a[0])};
    if (platform::WriteResult written = image.savePng(path); !written)
      fail("could not write " + std::string(a[0]) + ": " + written.error);
  }

  // Saves through the game's own button, so the whole path from press to written file is
  // exercised, with the dialog answered in advance.
  void picture(Args a) {
    const std::string file(a[0]);
    ViewRef button = view("@save_bt_mc_156/save_bt");
    if (!button) return;
    auto p = s.pointOn(button);
    if (!p) return fail("covered");
    auto& dialogs = s.platform().saveDialogs;
    // The list of opened dialogs outlives one command, so only a higher count proves that its last
    // entry belongs to this press.
    size_t before = dialogs.opened().size();
    // The answer has to be in place before the click, because the dialog may open while the events
    // are being handled.
    dialogs.setAnswer({std::filesystem::path(file)});
    s.loop().pointerDown(*p);
    s.settle();
    s.loop().pointerUp(*p);
    s.settle();
    // Cleared before the checks below, so the file name does not linger for a later dialog
    // whichever way this returns.
    dialogs.setAnswer({});
    if (dialogs.opened().size() == before) return fail("no save dialog opened");
    const auto& opened = dialogs.opened().back();
    if (!opened.written) return fail("could not write " + file + ": " + opened.error);
    out.push_back("picture " + file + " default=" + opened.defaultFileName +
                  " bytes=" + std::to_string(opened.bytes));
  }

  // log, ads and audio copy out the whole recording and clear nothing here.
  void log(Args) { lines(s.platform().log.lines()); }
  void ads(Args) { lines(s.platform().ads.lines()); }
  void audio(Args) { lines(s.platform().audio.lines()); }

  void fit(Args) {
    ViewRef game = s.main().gameView();
    out.push_back("fit x=" + formatNumber(game.x()) + " y=" + formatNumber(game.y()) + " scaleX=" +
                  formatNumber(game.scaleX()) + " scaleY=" + formatNumber(game.scaleY()));
  }

  void app(Args) { out.push_back(s.platform().app.quitting() ? "app quit" : "app running"); }
};

// `arguments` leaves out the command's name. Runners index their arguments without checking, so
// this count is what protects them.
struct Command {
  std::string_view name;
  size_t arguments;
  void (Runner::*run)(Args);
};

// Each count must cover the highest index its runner reads: drag uses a[0] to a[2] and therefore
// needs 3.
constexpr std::array kCommands{
    Command{"press", 1, &Runner::press}, Command{"release", 1, &Runner::release},
    Command{"click", 1, &Runner::click}, Command{"down", 2, &Runner::down},
    Command{"move", 2, &Runner::move},   Command{"up", 2, &Runner::up},
    Command{"drag", 3, &Runner::drag},   Command{"advance", 1, &Runner::advance},
    Command{"key", 1, &Runner::key},     Command{"get", 1, &Runner::get},
    Command{"shot", 1, &Runner::shot},   Command{"picture", 1, &Runner::picture},
    Command{"log", 0, &Runner::log},     Command{"ads", 0, &Runner::ads},
    Command{"audio", 0, &Runner::audio}, Command{"fit", 0, &Runner::fit},
    Command{"app", 0, &Runner::app},
};

}  // namespace

// Needs at least one word, the command's name. The first entry with that name decides, and either
// runs or reports a wrong count.
void runCommand(Session& session, const std::vector<std::string_view>& words,
                std::vector<std::string>& out) {
  Runner runner{session, out};
  const std::string_view name = words[0];
  for (const Command& c : kCommands) {
    if (c.name != name) continue;
    // The words include the name, so "drag box 10 20" has four words for three arguments.
    if (words.size() != c.arguments + 1) {
      return runner.fail(std::string(name) + " takes " + std::to_string(c.arguments) +
                         (c.arguments == 1 ? " argument" : " arguments"));
    }
    return (runner.*c.run)(Args(words).subspan(1));
  }
  runner.fail("unknown command " + std::string(name));
}

}  // namespace dressup::play

#include "tools/play/session.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/main.h"

#include "engine/content/loader.h"
#include "engine/render/renderer.h"
#include "tools/common/size_text.h"

namespace dressup::play {

using display::Point;
using display::ViewRef;
using platform::headless::formatNumber;

namespace {

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<double> parseNumber(std::string_view text) {
  std::string s(text);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A whole number in base 10 (a leading zero is no octal: `010` is ten); a key code may be written
// in hex with a 0x prefix, as key codes are listed.
std::optional<long long> parseInteger(std::string_view text, bool hexAllowed = false) {
  const bool negative = text.starts_with('-');
  std::string_view digits = negative ? text.substr(1) : text;
  int base = 10;
  if (hexAllowed && (digits.starts_with("0x") || digits.starts_with("0X"))) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0]))) return std::nullopt;
  unsigned long long magnitude = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  const unsigned long long limit = negative ? 1ULL << 63 : (1ULL << 63) - 1;
  if (magnitude > limit) return std::nullopt;
  if (negative) return magnitude == 1ULL << 63 ? INT64_MIN : -static_cast<long long>(magnitude);
  return static_cast<long long>(magnitude);
}

bool isDescendantOrSelf(ViewRef v, ViewRef ancestor) {
  for (; v; v = v.parent())
    if (v == ancestor) return true;
  return false;
}

// The hit on a point of `view`'s look went to `target`: the view itself or something inside it,
// or an ancestor that takes the view's hits (the view is no target, or an ancestor's children are
// not).
bool hitBelongsTo(ViewRef target, ViewRef view) {
  if (!target) return false;
  if (isDescendantOrSelf(target, view)) return true;
  if (!isDescendantOrSelf(view, target)) return false;
  bool delegated = false;
  for (ViewRef v = view; v && !(v == target); v = v.parent()) {
    if (!v.pointerTarget()) delegated = true;
    ViewRef parent = v.parent();
    if (parent && !parent.childrenPointerTargets()) delegated = true;
  }
  return delegated;
}

// A view's path from the scene root, or its name where it is outside the scene, for messages.
std::string describe(ViewRef view, ViewRef sceneRoot) {
  if (!view) return "nothing";
  std::string path;
  for (ViewRef v = view; v && !(v == sceneRoot); v = v.parent()) {
    const std::string& name = v.name().empty() ? "@" + v.className() : v.name();
    path = path.empty() ? name : name + "/" + path;
  }
  return path.empty() ? "the scene root" : path;
}

constexpr std::string_view kPrivateFolderPrefix = "dressup-play-";

// Private folders of sessions that ended without removing theirs (a kill, a crash): named after
// their process, removed once that process is gone.
void removeStaleFolders(const std::filesystem::path& temp) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPrivateFolderPrefix)) continue;
    const std::string rest = name.substr(kPrivateFolderPrefix.size());
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (pid <= 0 || end == rest.c_str() || *end != '-') continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid()) {
      continue;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

std::optional<SessionOptions> parseOptions(std::span<const std::string_view> args,
                                           std::string& error) {
  SessionOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string_view> v;
    if (arg == "--content" || arg == "--screen" || arg == "--host" || arg == "--probe" ||
        arg == "--random") {
      v = value();
      if (!v) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
    }
    if (arg == "--content") {
      options.content = std::string(*v);
    } else if (arg == "--screen") {
      const auto size = tools::parseSizeText(*v, 100000);
      if (!size) {
        error = "--screen takes WxH, e.g. 800x664";
        return std::nullopt;
      }
      options.screen = {size->width, size->height};
    } else if (arg == "--host") {
      static const std::map<std::string_view, platform::HostKind> kinds = {
          {"standalone", platform::HostKind::Standalone},
          {"testplayer", platform::HostKind::TestPlayer},
          {"browser", platform::HostKind::Browser},
          {"device", platform::HostKind::Device}};
      auto found = kinds.find(*v);
      if (found == kinds.end()) {
        error = "--host takes standalone or browser";
        return std::nullopt;
      }
      options.host = found->second;
    } else if (arg == "--probe") {
      using Outcome = platform::ProbeResult::Outcome;
      if (*v == "ok") {
        options.probe = {Outcome::Opened, ""};
      } else if (*v == "security") {
        options.probe = {Outcome::SecurityRefused,
                         "Error #2148: the host does not let this content open web pages."};
      } else if (*v == "fail") {
        options.probe = {Outcome::Failed, "Error #2032: the request could not be sent."};
      } else {
        error = "--probe takes ok, security or fail";
        return std::nullopt;
      }
    } else if (arg == "--random") {
      options.random.clear();
      std::string_view rest = *v;
      while (!rest.empty()) {
        size_t comma = rest.find(',');
        auto r = parseNumber(rest.substr(0, comma));
        if (!r) {
          error = "--random takes numbers separated by commas";
          return std::nullopt;
        }
        options.random.push_back(*r);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      }
    } else {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
  }
  return options;
}

struct Session::Commands {
  Session& s;
  std::vector<std::string> out;

  void fail(std::string message) { out.push_back("error: " + std::move(message)); }

  std::optional<Point> gamePoint(std::string_view x, std::string_view y) {
    auto px = parseNumber(x), py = parseNumber(y);
    if (!px || !py) {
      fail("bad point " + std::string(x) + " " + std::string(y));
      return std::nullopt;
    }
    // The runtime refuses pointer positions beyond a billion pixels; say so here.
    const Point screen = s.toScreen({*px, *py});
    if (!(std::fabs(screen.x) <= 1e9) || !(std::fabs(screen.y) <= 1e9)) {
      fail("point " + std::string(x) + " " + std::string(y) + " is out of range");
      return std::nullopt;
    }
    return screen;
  }

  ViewRef view(std::string_view path) {
    if (!s.sceneRoot()) {
      fail("the game scene has not loaded" +
           (s.loadFailure_.empty() ? std::string() : ": " + s.loadFailure_));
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
    s.loop().pointerDown(p);
    if (!elsewhere.empty()) fail(std::move(elsewhere));
  }

  std::optional<Point> pointOf(std::string_view path) {
    ViewRef v = view(path);
    if (!v) return std::nullopt;
    auto p = s.pointOn(v);
    if (!p) fail("covered");
    return p;
  }

  void get(std::string_view path) {
    ViewRef v = view(path);
    if (!v) return;
    display::ColorTransform ct = v.colorTransform();
    std::string line = std::string(path);
    line += " state=" + std::to_string(v.state()) + "/" + std::to_string(v.stateCount());
    line += std::string(" visible=") + (v.visible() ? "1" : "0");
    line += " x=" + formatNumber(v.x()) + " y=" + formatNumber(v.y());
    line += " scaleX=" + formatNumber(v.scaleX()) + " scaleY=" + formatNumber(v.scaleY());
    line += " ct=" + formatNumber(ct.rm) + "," + formatNumber(ct.gm) + "," + formatNumber(ct.bm) +
            "," + formatNumber(ct.am) + "," + formatNumber(ct.ro) + "," + formatNumber(ct.go) +
            "," + formatNumber(ct.bo) + "," + formatNumber(ct.ao);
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

  void shot(std::string_view file) {
    platform::ScreenSize size = s.platform().app.stageSize();
    render::Renderer renderer;
    render::Image image(size.width, size.height);
    renderer.drawFrame(s.stage(), image);
    const std::filesystem::path path{std::string(file)};
    if (platform::WriteResult written = image.savePng(path); !written)
      fail("could not write " + std::string(file) + ": " + written.error);
  }

  void picture(std::string_view file) {
    ViewRef button = view("@save_bt_mc_156/save_bt");
    if (!button) return;
    auto p = s.pointOn(button);
    if (!p) return fail("covered");
    auto& dialogs = s.platform().saveDialogs;
    size_t before = dialogs.opened().size();
    dialogs.setAnswer({std::filesystem::path(std::string(file))});
    s.loop().pointerDown(*p);
    s.settle();
    s.loop().pointerUp(*p);
    s.settle();
    dialogs.setAnswer({});
    if (dialogs.opened().size() == before) return fail("no save dialog opened");
    const auto& opened = dialogs.opened().back();
    if (!opened.written) return fail("could not write " + std::string(file) + ": " + opened.error);
    out.push_back("picture " + std::string(file) + " default=" + opened.defaultFileName +
                  " bytes=" + std::to_string(opened.bytes));
  }

  void lines(const platform::headless::Recorder& recorder) {
    for (const std::string& line : recorder.lines()) out.push_back(line);
  }

  void run(const std::vector<std::string_view>& w) {
    std::string_view c = w[0];
    auto args = [&](size_t n) {
      if (w.size() == n + 1) return true;
      fail(std::string(c) + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments"));
      return false;
    };
    display::EventLoop& loop = s.loop();
    if (c == "press" || c == "release" || c == "click") {
      if (!args(1)) return;
      ViewRef target = view(w[1]);
      auto p = pointOf(w[1]);
      if (!p) return;
      if (c != "release") {
        pressOn(target, *p);
        s.settle();
      }
      if (c != "press") loop.pointerUp(*p);
    } else if (c == "down" || c == "move" || c == "up") {
      if (!args(2)) return;
      auto p = gamePoint(w[1], w[2]);
      if (!p) return;
      if (c == "down") loop.pointerDown(*p);
      if (c == "move") loop.pointerMove(*p);
      if (c == "up") loop.pointerUp(*p);
    } else if (c == "drag") {
      if (!args(3)) return;
      auto to = gamePoint(w[2], w[3]);
      if (!to) return;
      ViewRef target = view(w[1]);
      auto from = pointOf(w[1]);
      if (!from) return;
      pressOn(target, *from);
      s.settle();
      loop.pointerMove(*to);
      s.settle();
      loop.pointerUp(*to);
    } else if (c == "advance") {
      if (!args(1)) return;
      auto ms = parseInteger(w[1]);
      if (!ms || *ms < 0 || *ms > kMaxAdvanceMs) {
        return fail("advance takes a whole number of ms from 0 to " +
                    std::to_string(kMaxAdvanceMs));
      }
      if (loop.now() > INT64_MAX - *ms) return fail("advance: the virtual clock would overflow");
      loop.advanceTo(loop.now() + *ms);
    } else if (c == "key") {
      if (!args(1)) return;
      if (w[1] == "menu") {
        loop.keyDown(display::keys::kMenu);
      } else if (w[1] == "back") {
        loop.keyDown(display::keys::kBack);
      } else {
        auto code = parseInteger(w[1], true);
        if (!code || *code < INT32_MIN || *code > INT32_MAX)
          return fail("key takes menu, back or a key code");
        loop.keyDown(static_cast<int>(*code));
      }
    } else if (c == "get") {
      if (args(1)) get(w[1]);
    } else if (c == "shot") {
      if (args(1)) shot(w[1]);
    } else if (c == "picture") {
      if (args(1)) picture(w[1]);
    } else if (c == "log") {
      if (args(0)) lines(s.platform().log.lines());
    } else if (c == "ads") {
      if (args(0)) lines(s.platform().ads.lines());
    } else if (c == "audio") {
      if (args(0)) lines(s.platform().audio.lines());
    } else if (c == "fit") {
      if (!args(0)) return;
      ViewRef game = s.main().gameView();
      out.push_back("fit x=" + formatNumber(game.x()) + " y=" + formatNumber(game.y()) +
                    " scaleX=" + formatNumber(game.scaleX()) +
                    " scaleY=" + formatNumber(game.scaleY()));
    } else if (c == "app") {
      if (args(0)) out.push_back(s.platform().app.quitting() ? "app quit" : "app running");
    } else {
      fail("unknown command " + std::string(c));
    }
  }
};

Session::Session(SessionOptions options) : options_(std::move(options)) {
  platform_ = std::make_unique<platform::headless::Platform>();
  platform::headless::Platform& p = *platform_;
  p.app.setStageSize(options_.screen);
  std::filesystem::path folder = options_.installFolder;
  if (!options_.content.empty()) {
    std::filesystem::path content = std::filesystem::absolute(options_.content);
    if (content.filename() == "Appli.pak") {
      folder = content.parent_path();
    } else {
      // The shell looks for Appli.pak: give it a folder of its own where that name leads to the
      // file (or to nothing, when the file is missing).
      std::random_device seed;
      const std::filesystem::path temp = std::filesystem::temp_directory_path();
      removeStaleFolders(temp);
      privateFolder_ = temp / (std::string(kPrivateFolderPrefix) + std::to_string(::getpid()) +
                               "-" + std::to_string(seed()) + std::to_string(seed()));
      std::error_code error;
      std::filesystem::create_directories(privateFolder_, error);
      std::filesystem::create_symlink(content, privateFolder_ / "Appli.pak", error);
      folder = privateFolder_;
    }
  }
  p.app.setInstallFolder(folder);
  p.host.setKind(options_.host);
  p.host.setProbe(options_.probe);
  p.random.setValues(options_.random);
  p.audio.setNoDevice(!options_.audioDevice);

  stage_ = std::make_unique<display::Stage>();
  loop_ = std::make_unique<display::EventLoop>(*stage_);
  // An error that escapes game code goes to the platform's report, and the game goes on.
  stage_->setErrorSink([&p](std::string_view message) { p.log.unhandled(message); });
  // What the runtime refuses (a bad command from a script, a lookup that finds nothing) is a
  // fault of the game or its package: the debug log shows it, and tests look at the record.
  stage_->setDiagnostics([this, &p](std::string_view line) {
    if (quiet_ > 0) return;
    p.log.write(line);
    diagnostics_.emplace_back(line);
    unexpectedDiagnostics().emplace_back(line);
  });
  previousLoadSink_ = content::setLoadFailureSink([this](std::string_view reason) {
    loadFailure_ = std::string(reason);
    // Named after the file the tester gave, not the link in the private folder.
    const std::string link = (privateFolder_ / "Appli.pak").string();
    if (!privateFolder_.empty() && loadFailure_.starts_with(link))
      loadFailure_.replace(0, link.size(), options_.content.string());
    // One answer, one line: a contract's breaches follow each other.
    for (size_t at; (at = loadFailure_.find('\n')) != std::string::npos;)
      loadFailure_.replace(at, 1, at > 0 && loadFailure_[at - 1] == ':' ? " " : "; ");
  });
  p.setClock([loop = loop_.get()] { return loop->now(); });
  services_ = std::make_unique<platform::Services>(p.services());
  main_ = std::make_unique<shell::Main>(*loop_, *services_);
  settle();
}

Session::~Session() {
  content::setLoadFailureSink(std::move(previousLoadSink_));
  main_.reset();
  loop_.reset();
  stage_.reset();
  if (!privateFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(privateFolder_, ignored);
  }
}

std::vector<std::string>& Session::unexpectedDiagnostics() {
  static std::vector<std::string> lines;
  return lines;
}

void Session::settle() {
  // Posted tasks may post more (the content, then the scene it carries); run them all.
  for (int guard = 0; guard < 100000; ++guard) {
    auto due = loop_->nextDueTime();
    if (!due || *due > loop_->now()) return;
    loop_->advanceTo(loop_->now());
  }
}

std::vector<std::string> Session::run(std::string_view line) {
  std::vector<std::string_view> words = splitWords(line);
  if (words.empty() || words[0].starts_with('#')) return {};
  Commands commands{*this, {}};
  commands.run(words);
  settle();
  return std::move(commands.out);
}

// The session's own lookups miss by design (a path a tester mistyped, a scene not loaded yet):
// they are answered as errors, not reported as the game's faults.
struct Session::Quiet {
  const Session& s;
  explicit Quiet(const Session& session) : s(session) { ++s.quiet_; }
  ~Quiet() { --s.quiet_; }
};

ViewRef Session::sceneRoot() const {
  if (!main_) return {};
  Quiet quiet(*this);
  ViewRef game = main_->gameView();
  return game ? game.find("@StageRoot") : ViewRef{};
}

ViewRef Session::find(std::string_view path) const {
  ViewRef root = sceneRoot();
  Quiet quiet(*this);
  return root ? root.find(path) : ViewRef{};
}

Point Session::toScreen(Point game) const {
  ViewRef root = sceneRoot();
  ViewRef frame = root ? root : main_->gameView();
  return frame.globalMatrix().apply(game);
}

Point Session::toGame(Point screen) const {
  ViewRef root = sceneRoot();
  ViewRef frame = root ? root : main_->gameView();
  auto inverse = frame.globalMatrix().inverted();
  return inverse ? inverse->apply(screen) : screen;
}

std::optional<Point> Session::pointOn(ViewRef view) const {
  if (!view || !view.visibleOnStage()) return std::nullopt;
  std::optional<Point> found;
  std::function<void(ViewRef)> visit = [&](ViewRef v) {
    if (found || !v.visible()) return;
    if (const display::Look* look = v.hitLook()) {
      display::Matrix toRoot = v.globalMatrix();
      for (int grid : {1, 3, 7, 15}) {
        for (const display::Shape& shape : look->shapes) {
          if (!shape.bounds) continue;
          const display::Rect& b = *shape.bounds;
          for (int i = 0; i < grid && !found; ++i) {
            for (int j = 0; j < grid && !found; ++j) {
              Point q{b.x0 + (i + 0.5) / grid * b.width(), b.y0 + (j + 0.5) / grid * b.height()};
              if (!look->contains(q)) continue;
              Point p = toRoot.apply(q);
              if (hitBelongsTo(stage_->hitTarget(p), view)) found = p;
            }
          }
          if (found) return;
        }
      }
    }
    for (size_t i = v.childCount(); i-- > 0 && !found;) visit(v.childAt(i));
  };
  visit(view);
  return found;
}

}  // namespace dressup::play

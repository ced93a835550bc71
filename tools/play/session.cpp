/*
 * Builds a headless game from its options and answers text commands against it. The constructor
 * sets up the platform before starting the game, then runs what is already due; each command is
 * split into words, carried out, and followed by the events it made due. Lookups go from the game
 * view to the scene root and down a path, with diagnostics muted meanwhile. To aim the pointer, a
 * view's shapes are sampled and the stage's own hit test is asked who would receive each point.
 */
#include "tools/play/session.h"

#include <functional>

#include "shell/host.h"
#include "shell/main.h"

namespace dressup::play {

using display::Point;
using display::ViewRef;

namespace {

// The words are views into `line` and last only as long as its text does. There is no quoting, so
// a name with a space becomes two words. Counting '\r' as a blank lets lines with Windows endings
// work.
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

bool isDescendantOrSelf(ViewRef v, ViewRef ancestor) {
  for (; v; v = v.parent())
    if (v == ancestor) return true;
  return false;
}

// One answer, one line: a contract's breaches follow each other.
std::string oneLine(std::string text) {
  // A break after a colon becomes a space, any other "; ": "a:\nb\nc" turns into "a: b; c".
  for (size_t at; (at = text.find('\n')) != std::string::npos;)
    text.replace(at, 1, at > 0 && text[at - 1] == ':' ? " " : "; ");
  return text;
}

}  // namespace

bool hitBelongsTo(ViewRef target, ViewRef view) {
  if (!target) return false;
  if (isDescendantOrSelf(target, view)) return true;
  // A target that is neither inside the view nor above it is something else covering the point.
  if (!isDescendantOrSelf(view, target)) return false;
  bool delegated = false;
  // An ancestor got the hit. That counts only if something between sent it there: a view on the
  // way up that is no target, or a parent, `target` included, whose children are not. Otherwise
  // the point simply missed the view.
  for (ViewRef v = view; v && !(v == target); v = v.parent()) {
    if (!v.pointerTarget()) delegated = true;
    ViewRef parent = v.parent();
    if (parent && !parent.childrenPointerTargets()) delegated = true;
  }
  return delegated;
}

Session::Session(SessionOptions options) : options_(std::move(options)) {
  platform_ = std::make_unique<platform::headless::Platform>();
  platform::headless::Platform& p = *platform_;
  p.app.setStageSize(options_.screen);
  p.app.setInstallFolder(options_.installFolder);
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
    if (options_.onDiagnostic) options_.onDiagnostic(line);
  });
  // The clock reads the loop through a plain pointer, so the loop has to exist first.
  p.setClock([loop = loop_.get()] { return loop->now(); });
  services_ = std::make_unique<platform::Services>(p.services());
  main_ = shell::startGame(*loop_, *services_, {.package = options_.content, .onLoadFailed = {}});
  settle();
}

// The game goes first, while the services and loop it was given still exist, then the loop, which
// refers to the stage. Left to member order, `diagnostics_` would die before them, though the
// stage's hook still writes to it.
Session::~Session() {
  main_.reset();
  loop_.reset();
  stage_.reset();
}

// Steps to the present time, so due events run but the clock does not move.
void Session::settle() {
  loop_->step(loop_->now());
}

std::vector<std::string> Session::run(std::string_view line) {
  std::vector<std::string_view> words = splitWords(line);
  if (words.empty() || words[0].starts_with('#')) return {};
  std::vector<std::string> out;
  runCommand(*this, words, out);
  settle();
  return out;
}

std::string Session::notLoaded() const {
  const std::optional<std::string>& why = main_->loadFailure();
  return "the game scene has not loaded" + (why ? ": " + oneLine(*why) : std::string());
}

// The session's own lookups miss by design (a path a tester mistyped, a scene not loaded yet):
// they are answered as errors, not reported as the game's faults.
struct Session::Quiet {
  // A count rather than a flag, so that scopes can nest.
  const Session& s;
  explicit Quiet(const Session& session) : s(session) { ++s.quiet_; }
  ~Quiet() { --s.quiet_; }
};

ViewRef Session::sceneRoot() const {
  // `main_` is still null while startGame runs in the constructor.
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
  // A matrix squashed flat has no inverse; the point then comes back unchanged.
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
      // Coarse to fine: grid 1 tries just the centre, 15 tries 225 cells per shape. Samples sit
      // mid-cell, so bounds from 10 to 40 on grid 3 give 15, 25 and 35.
      for (int grid : {1, 3, 7, 15}) {
        for (const display::Shape& shape : look->shapes) {
          if (!shape.bounds) continue;
          const display::Rect& b = *shape.bounds;
          for (int i = 0; i < grid && !found; ++i) {
            for (int j = 0; j < grid && !found; ++j) {
              Point q{b.x0 + (i + 0.5) / grid * b.width(), b.y0 + (j + 0.5) / grid * b.height()};
              // The bounds are only a box; the sample may fall in a hole or outside the outline.
              if (!look->contains(q)) continue;
              Point p = toRoot.apply(q);
              // Compared with the `view` asked for, not `v`, so a hit on any of its descendants
              // will do.
              if (hitBelongsTo(stage_->hitTarget(p), view)) found = p;
            }
          }
          if (found) return;
        }
      }
    }
    // Last child first; testing before the decrement keeps the unsigned index valid with no
    // children.
    for (size_t i = v.childCount(); i-- > 0 && !found;) visit(v.childAt(i));
  };
  visit(view);
  return found;
}

}  // namespace dressup::play

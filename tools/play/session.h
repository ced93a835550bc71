#pragma once

// One headless run of the real game: the headless platform, a stage, an event loop and the
// shell's Main, driven one command line at a time. build/bin/play is a thin reader of stdin over
// it; tests and the render tool use it directly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/loop.h"
#include "engine/display/stage.h"
#include "engine/platform/headless/headless.h"
#include "tools/play/options.h"

namespace dressup::shell {
class Main;
}

namespace dressup::play {

class Session {
 public:
  explicit Session(SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one command and every event due at the virtual time it leaves; returns the printed lines
  // (none for most commands, one per query, "error: ..." when it cannot be done).
  std::vector<std::string> run(std::string_view line);
  // Runs every event due at the current virtual time.
  void settle();

  display::Stage& stage() { return *stage_; }
  display::EventLoop& loop() { return *loop_; }
  platform::headless::Platform& platform() { return *platform_; }
  shell::Main& main() { return *main_; }

  // Lines the runtime reported to the stage's diagnostics during this session.
  const std::vector<std::string>& diagnostics() const { return diagnostics_; }
  // One advance covers at most a day of virtual time: a view that plays costs a display tick per
  // frame, however long the stretch.
  static constexpr int64_t kMaxAdvanceMs = 86'400'000;

  // The game scene's root (class StageRoot) once it has loaded, else an empty ref.
  display::ViewRef sceneRoot() const;
  // PATH below the scene root, as the commands take it.
  display::ViewRef find(std::string_view path) const;
  // Game units (the stage root's 800 x 600) to screen pixels and back.
  display::Point toScreen(display::Point game) const;
  display::Point toGame(display::Point screen) const;
  // A point in screen pixels where `view` or one of its descendants takes the pointer.
  std::optional<display::Point> pointOn(display::ViewRef view) const;
  // Why the game scene is not there, for a command's error: the load's reason on one line.
  std::string notLoaded() const;

 private:
  struct Quiet;
  mutable int quiet_ = 0;
  SessionOptions options_;
  std::unique_ptr<platform::headless::Platform> platform_;
  std::unique_ptr<display::Stage> stage_;
  std::unique_ptr<display::EventLoop> loop_;
  std::unique_ptr<platform::Services> services_;
  std::unique_ptr<shell::Main> main_;
  std::vector<std::string> diagnostics_;
};

// The hit on a point of `view`'s look went to `target`: the view itself or something inside it,
// or an ancestor that takes the view's hits (the view is no target, or an ancestor's children are
// not).
bool hitBelongsTo(display::ViewRef target, display::ViewRef view);

// Runs one command line's words on the session, adding what it prints to `out`.
void runCommand(Session& session, const std::vector<std::string_view>& words,
                std::vector<std::string>& out);

}  // namespace dressup::play

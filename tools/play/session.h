#pragma once

// One headless run of the real game: the headless platform, a stage, an event loop and the
// shell's Main, driven one command line at a time. build/bin/play is a thin reader of stdin over
// it; tests and the render tool use it directly.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/loop.h"
#include "engine/display/stage.h"
#include "engine/platform/headless/headless.h"

namespace dressup::shell {
class Main;
}

namespace dressup::play {

struct SessionOptions {
  // The content file the shell loads as Appli.pak; empty: Appli.pak in `installFolder`.
  std::filesystem::path content;
  std::filesystem::path installFolder;
  platform::ScreenSize screen{800, 664};
  platform::HostKind host = platform::HostKind::Standalone;
  platform::ProbeResult probe;  // Opened unless told otherwise
  std::vector<double> random;
  bool audioDevice = true;  // false: no channel opens, as on a machine without sound
};

// Parses the command-line options (--content, --screen, --host, --probe, --random). On a bad
// option returns nullopt with the reason in `error`.
std::optional<SessionOptions> parseOptions(std::span<const std::string_view> args,
                                           std::string& error);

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
  // Every session's diagnostics in this process, until a test that expects some clears them.
  static std::vector<std::string>& unexpectedDiagnostics();
  // Why the content did not load (the loader's reason), or empty.
  const std::string& loadFailure() const { return loadFailure_; }
  // The folder holding the link to a content file not named Appli.pak, or empty.
  const std::filesystem::path& privateFolder() const { return privateFolder_; }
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

 private:
  struct Commands;
  struct Quiet;
  mutable int quiet_ = 0;
  SessionOptions options_;
  std::unique_ptr<platform::headless::Platform> platform_;
  std::unique_ptr<display::Stage> stage_;
  std::unique_ptr<display::EventLoop> loop_;
  std::unique_ptr<platform::Services> services_;
  std::unique_ptr<shell::Main> main_;
  std::filesystem::path privateFolder_;  // when the content file is not called Appli.pak
  std::vector<std::string> diagnostics_;
  std::string loadFailure_;
  std::function<void(std::string_view)> previousLoadSink_;
};

}  // namespace dressup::play

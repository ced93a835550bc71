#pragma once

// How a play session is set up: the package, the screen, the host and what its services answer.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/services.h"
#include "shell/host.h"

namespace dressup::play {

struct SessionOptions {
  // The package the shell loads, under any name; empty: Appli.pak in `installFolder`.
  std::filesystem::path content;
  std::filesystem::path installFolder;
  platform::ScreenSize screen = shell::kNaturalScreen;
  platform::HostKind host = platform::HostKind::Standalone;
  platform::ProbeResult probe;  // Opened unless told otherwise
  std::vector<double> random;
  bool audioDevice = true;  // false: no channel opens, as on a machine without sound
  // Hears each line the runtime reports to the diagnostics, as `Session::diagnostics` keeps it.
  std::function<void(std::string_view)> onDiagnostic;
};

// The command line, as `play` reads it.
struct ParsedOptions {
  std::optional<SessionOptions> options;  // none: exit with `status`, having printed `text`
  int status = 0;
  std::string text;  // the help (status 0) or the reason and the usage (status 2)
};
ParsedOptions parseCommandLine(std::span<const std::string_view> args);

// The same, for a caller that only wants the options: nullopt with the reason in `error`.
std::optional<SessionOptions> parseOptions(std::span<const std::string_view> args,
                                           std::string& error);

}  // namespace dressup::play

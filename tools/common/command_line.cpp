/*
 * Runs CLI11 over a tool's arguments and turns its exceptions into an exit status. parseArguments
 * prints nothing and only reports why it stopped; parseCommandLine strips the program's name,
 * calls it and does the printing.
 */
#include "tools/common/command_line.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "tools/common/size_text.h"

namespace dressup::tools {

std::optional<ArgumentsStop> parseArguments(CLI::App& app, std::span<const std::string_view> args) {
  // CLI11 takes a vector of arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // CallForHelp is itself a ParseError, so its handler must come first, or --help would end with
  // status 2.
  try {
    app.parse(reversed);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    return ArgumentsStop{0, {}};
  } catch (const CLI::ParseError& e) {
    return ArgumentsStop{2, e.what()};
  }
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv) {
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const std::optional<ArgumentsStop> stop = parseArguments(app, args);
  if (!stop) return std::nullopt;
  if (stop->status == 0) {
    std::cout << app.help();
  } else {
    std::cerr << app.get_name() << ": " << stop->what << "\n(" << app.get_name()
              << " --help for the options)\n";
  }
  return stop->status;
}

CLI::Validator sizeTextCheck(int max) {
  const std::string want = "WxH, each 1.." + std::to_string(max);
  return CLI::Validator(
      [max, want](std::string& text) {
        // CLI11 takes an empty string as a pass and any other as the complaint.
        return parseSizeText(text, max) ? std::string() : "takes " + want + ", not " + text;
      },
      "");
}

}  // namespace dressup::tools

#pragma once

// Reading a tool's command line with CLI11, the same way in every tool.

#include <CLI/CLI.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dressup::tools {

// Where reading the arguments stopped the program: 0 when the help was asked for, 2 on a
// mistake, with CLI11's words for it.
struct ArgumentsStop {
  int status;
  std::string what;
};

// Parses the arguments (the program's name left out) into `app`; nothing when the program goes
// on.
std::optional<ArgumentsStop> parseArguments(CLI::App& app, std::span<const std::string_view> args);

// Parses argv into `app`. Returns the status to exit with when the program should stop there:
// 0 after the help, printed to standard output; 2 after a mistake, said on standard error as
// "NAME: what is wrong" with a pointer to the help.
std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv);

// A check for an option that takes WxH, each dimension from 1 to `max`.
CLI::Validator sizeTextCheck(int max);

}  // namespace dressup::tools

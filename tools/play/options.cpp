/*
 * Turns the words of a command line into the settings of a play session, in two steps. CLI11 first
 * gathers each option's value as plain text in one struct; only when the whole line has parsed are
 * those texts converted, stopping at the first that does not fit. The outcome is either filled
 * options or an exit status with a text to print. A second entry point runs the same path and
 * keeps only the first line of that text, so the reason must stay ahead of the help.
 */
#include "tools/play/options.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "tools/common/command_line.h"
#include "tools/common/size_text.h"

namespace dressup::play {

namespace {

using Outcome = platform::ProbeResult::Outcome;

// Accepts a text only if all of it is one finite number. strtod needs a terminated string, hence
// the copy, and `end` shows where it stopped: "1.5x" stops at the x and is refused. "inf", "nan"
// and an overflowing "1e999" do convert, so isfinite turns them away.
std::optional<double> parseNumber(std::string_view text) {
  const std::string s(text);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "r1,r2,..." into the values the random source answers with.
std::optional<std::vector<double>> parseRandom(std::string_view text) {
  std::vector<double> values;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    // Without a comma, `comma` is npos and substr takes the whole rest. "0.2,0.7" gives 0.2,
    // leaves "0.7", then gives 0.7 and ends; "0.2,,0.7" fails on its empty middle piece.
    const std::optional<double> r = parseNumber(text.substr(0, comma));
    if (!r) return std::nullopt;
    values.push_back(*r);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return values;
}

const std::map<std::string, platform::HostKind> kHosts = {
    {"standalone", platform::HostKind::Standalone},
    {"testplayer", platform::HostKind::TestPlayer},
    {"browser", platform::HostKind::Browser},
    {"device", platform::HostKind::Device}};

const std::map<std::string, platform::ProbeResult> kProbes = {
    {"ok", {Outcome::Opened, ""}},
    {"security",
     {Outcome::SecurityRefused, "Error #2148: the host does not let this content open web pages."}},
    {"fail", {Outcome::Failed, "Error #2032: the request could not be sent."}}};

// What the options' texts say, checked once they are all read.
struct Texts {
  std::string content, screen, host, probe, random;
};

// Returns the reason for a refusal, or nullopt on success. An empty text leaves the default in
// place, so an option given as "" counts as not given. After a refusal `options` may be half
// filled, and the caller drops it.
std::optional<std::string> apply(const Texts& t, SessionOptions& options) {
  if (!t.content.empty()) options.content = t.content;
  if (!t.screen.empty()) {
    const auto size = tools::parseSizeText(t.screen, 100000);
    if (!size) return "--screen takes WxH, e.g. 800x664";
    options.screen = {size->width, size->height};
  }
  if (!t.host.empty()) {
    const auto found = kHosts.find(t.host);
    if (found == kHosts.end()) return "--host takes standalone or browser";
    options.host = found->second;
  }
  if (!t.probe.empty()) {
    const auto found = kProbes.find(t.probe);
    if (found == kProbes.end()) return "--probe takes ok, security or fail";
    options.probe = found->second;
  }
  if (!t.random.empty()) {
    auto values = parseRandom(t.random);
    if (!values) return "--random takes numbers separated by commas";
    options.random = std::move(*values);
  }
  return std::nullopt;
}

constexpr std::string_view kAbout =
    "The real game on the headless platform, driven by commands on standard input, one a line.";
constexpr std::string_view kCommands =
    "Commands: press|release|click PATH, down|move|up X Y, drag PATH X Y, advance MS,\n"
    "key menu|back|CODE, get PATH, shot FILE.png, picture FILE.jpg, log, ads, audio, fit, app.\n"
    "PATH is below the game scene's root (main_menu/tops07); X Y are in the stage's 800 x 600.";

}  // namespace

ParsedOptions parseCommandLine(std::span<const std::string_view> args) {
  CLI::App app{std::string(kAbout), "play"};
  // CLI11 keeps references to these strings and fills them while parsing, so they must live until
  // parseArguments has returned.
  Texts t;
  const auto last = CLI::MultiOptionPolicy::TakeLast;  // a later option wins
  app.footer(std::string(kCommands));
  app.add_option("--content", t.content,
                 "the package (default: " + std::string(shell::kPackageFile) + " beside play)")
      ->type_name("FILE")
      ->multi_option_policy(last);
  app.add_option("--screen", t.screen, "the screen in pixels (default 800x664)")
      ->type_name("WxH")
      ->multi_option_policy(last);
  app.add_option("--host", t.host, "standalone, testplayer, browser or device")
      ->type_name("KIND")
      ->multi_option_policy(last);
  app.add_option("--probe", t.probe, "what opening a web page answers: ok, security or fail")
      ->type_name("ANSWER")
      ->multi_option_policy(last);
  app.add_option("--random", t.random, "the random source's first values")
      ->type_name("r1,r2,...")
      ->multi_option_policy(last);
  if (const std::optional<tools::ArgumentsStop> stop = tools::parseArguments(app, args))
    return {std::nullopt, stop->status,
            stop->status == 0 ? app.help() : stop->what + "\n" + app.help()};
  SessionOptions options;
  // Same layout as a parse mistake: the reason, a line break, then the help.
  if (const std::optional<std::string> why = apply(t, options))
    return {std::nullopt, 2, *why + "\n" + app.help()};
  return {std::move(options), 0, {}};
}

std::optional<SessionOptions> parseOptions(std::span<const std::string_view> args,
                                           std::string& error) {
  ParsedOptions parsed = parseCommandLine(args);
  // For a help request, `error` gets the help's first line. On success `error` is left as it was.
  if (!parsed.options) error = parsed.text.substr(0, parsed.text.find('\n'));
  return std::move(parsed.options);
}

}  // namespace dressup::play

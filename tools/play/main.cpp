// play: the real game on the headless platform, driven by commands on standard input, one a line.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/platform/files/package_lookup.h"
#include "tools/play/session.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  dressup::play::ParsedOptions parsed = dressup::play::parseCommandLine(args);
  if (!parsed.options) {
    (parsed.status == 0 ? std::cout : std::cerr)
        << (parsed.status == 0 ? "" : "play: ") << parsed.text;
    return parsed.status;
  }
  // Like the desktop program, the content is looked for beside the program.
  if (parsed.options->content.empty())
    parsed.options->installFolder = dressup::platform::programFolder();
  dressup::play::Session session(std::move(*parsed.options));
  std::string line;
  while (std::getline(std::cin, line)) {
    for (const std::string& out : session.run(line)) std::cout << out << "\n";
    std::cout.flush();
  }
  return 0;
}

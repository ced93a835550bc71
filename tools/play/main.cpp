// play: the real game on the headless platform, driven by commands on standard input, one a line.

#include <iostream>
#include <string>
#include <vector>

#include "tools/play/session.h"

namespace {

std::filesystem::path programFolder(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0);
  return self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  auto options = dressup::play::parseOptions(args, error);
  if (!options) {
    std::cerr << "play: " << error << "\n"
              << "usage: play [--content FILE] [--screen WxH] [--host standalone|browser]\n"
              << "            [--probe ok|security|fail] [--random r1,r2,...] < commands\n";
    return 2;
  }
  // Like the desktop program, the content is looked for beside the program.
  if (options->content.empty()) options->installFolder = programFolder(argv[0]);
  dressup::play::Session session(std::move(*options));
  std::string line;
  while (std::getline(std::cin, line)) {
    for (const std::string& out : session.run(line)) std::cout << out << "\n";
    std::cout.flush();
  }
  return 0;
}

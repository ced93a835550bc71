// play: the real game on the headless platform, driven by commands on standard input, one a line.

#include <signal.h>
#include <unistd.h>

#include <cstring>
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

// The session's private folder holds one link: on SIGINT or SIGTERM both go before the program
// ends as the signal would have ended it. Only async-signal-safe calls in the handler.
char linkToRemove[4096];
char folderToRemove[4096];

void removePrivateFolder(int signal) {
  ::unlink(linkToRemove);
  ::rmdir(folderToRemove);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void removeOnSignal(const std::filesystem::path& folder) {
  const std::string link = (folder / "Appli.pak").string();
  if (folder.empty() || link.size() >= sizeof linkToRemove) return;
  std::memcpy(linkToRemove, link.c_str(), link.size() + 1);
  std::memcpy(folderToRemove, folder.c_str(), folder.string().size() + 1);
  struct sigaction action {};
  action.sa_handler = removePrivateFolder;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::sigaction(signal, &action, nullptr);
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
  // A signal while the session makes its folder waits until the handler that removes it is set.
  sigset_t endings, previous;
  sigemptyset(&endings);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&endings, signal);
  ::sigprocmask(SIG_BLOCK, &endings, &previous);
  dressup::play::Session session(std::move(*options));
  removeOnSignal(session.privateFolder());
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  std::string line;
  while (std::getline(std::cin, line)) {
    for (const std::string& out : session.run(line)) std::cout << out << "\n";
    std::cout.flush();
  }
  return 0;
}

// dressup: the desktop program. Options are read before anything opens, so that --help and
// --version work without a display and a mistyped option never starts the game.

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/desktop_game.h"
#include "engine/platform/files/package_lookup.h"
#include "shell/host.h"

#ifndef DRESSUP_VERSION
#error "DRESSUP_VERSION comes from the project's version in CMake"
#endif
#ifndef DRESSUP_DATA_FROM_BIN
#error "DRESSUP_DATA_FROM_BIN comes from the install layout in CMake"
#endif

namespace {

// Turns the command line into one of four modes, answers help, version and mistakes on the spot,
// and otherwise finds the game's package before running the desktop game from that folder. The
// exit status is 0 after help or version, 2 for a bad argument, 1 when the package is not found,
// and otherwise whatever runDesktopGame returns. The usage text doubles as a printf format whose
// one %s takes the package's name.
constexpr const char* kUsage =
    "Usage: dressup [--help] [--version]\n"
    "Dress up a cartoon doll: drag garments onto her, pick colours, shuffle, and save the\n"
    "finished look as a JPEG picture. The game opens full screen; the Menu key quits.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "The game's package, %s, is looked for beside the program (a build tree), then in\n"
    "the program's " DRESSUP_DATA_FROM_BIN " folder (an installed tree).\n";

enum class Mode { Play, Help, Version, Invalid };

// The scan goes on after --help or --version, because a later mistake still has to win: "--help
// --bad" gives Invalid, "--version --help" gives Help. No arguments at all give Play.
Mode parseArguments(int argc, char** argv) {
  Mode mode = Mode::Play;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      mode = Mode::Help;  // help wins over everything but a mistake
    } else if (arg == "--version") {
      // Without this test "--help --version" would end as Version.
      if (mode != Mode::Help) mode = Mode::Version;
    } else {
      std::fprintf(stderr, "dressup: %s '%s'\nTry 'dressup --help'.\n",
                   arg.starts_with('-') ? "unknown option" : "unexpected argument", argv[i]);
      return Mode::Invalid;
    }
  }
  return mode;
}

}  // namespace

int main(int argc, char** argv) {
  switch (parseArguments(argc, argv)) {
    case Mode::Invalid:
      return 2;
    case Mode::Help:
      // The copy gives %s a null-terminated name, and the temporary lives until printf has
      // returned.
      std::printf(kUsage, std::string(dressup::shell::kPackageFile).c_str());
      return 0;
    case Mode::Version:
      std::printf("dressup %s\n", DRESSUP_VERSION);
      return 0;
    case Mode::Play:
      break;
  }
  namespace platform = dressup::platform;
  const std::array<std::filesystem::path, 1> dataFolders{DRESSUP_DATA_FROM_BIN};
  const std::string_view package = dressup::shell::kPackageFile;
  const platform::PackageSearch search =
      platform::findPackage(package, platform::programFolder(), dataFolders);
  if (!search.found()) {
    std::fprintf(stderr, "dressup: cannot start: %s\n", search.notFoundMessage(package).c_str());
    return 1;
  }
  dressup::app::DesktopGameHooks hooks;
  hooks.installFolder = search.folder;
  return dressup::app::runDesktopGame(hooks);
}

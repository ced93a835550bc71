#pragma once

// SDL turns SIGTERM and SIGINT into a quit event, so the game ends through its loop and cleans up
// what it owns (an open save dialog is closed, not orphaned). Hangup, quit and a broken pipe end a
// program just the same, so they are routed to that path too while this object lives. A signal
// the program was started with ignored (nohup's hangup) stays ignored.

#include <signal.h>

#include <array>

namespace dressup::platform::sdl {

class QuitOnSignals {
 public:
  static constexpr std::array<int, 3> kSignals{SIGHUP, SIGQUIT, SIGPIPE};

  // Installs the routes; call once SDL's own handlers are in place (after the video subsystem
  // has started). Nothing is routed where SIGTERM has no handler to reach.
  void install();
  ~QuitOnSignals();

 private:
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> installed_{};
};

}  // namespace dressup::platform::sdl

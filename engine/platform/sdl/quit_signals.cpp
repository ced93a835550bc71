/*
 * Forwards hangup, quit and broken pipe to the process's own SIGTERM handler, by giving them a
 * handler that sends SIGTERM to this process. install() keeps the old action of each signal it
 * takes over, and the destructor puts back just those.
 */
#include "engine/platform/sdl/quit_signals.h"

#include <unistd.h>

#include <cerrno>

namespace dressup::platform::sdl {

namespace {

// Only async-signal-safe calls: SIGTERM's handler does the rest in the loop.
extern "C" void sendTerminate(int) {
  // kill() may change errno, and the code this handler interrupted may be about to read it.
  const int saved = errno;
  ::kill(::getpid(), SIGTERM);
  errno = saved;
}

bool hasHandler(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

}  // namespace

void QuitOnSignals::install() {
  struct sigaction terminate {};
  if (::sigaction(SIGTERM, nullptr, &terminate) != 0 || !hasHandler(terminate)) return;
  struct sigaction route {};
  route.sa_handler = sendTerminate;
  sigemptyset(&route.sa_mask);
  route.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i) {
    // A second install() would otherwise save the route itself as the previous action.
    if (installed_[i]) continue;
    struct sigaction current {};
    if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    installed_[i] = ::sigaction(kSignals[i], &route, &previous_[i]) == 0;
  }
}

QuitOnSignals::~QuitOnSignals() {
  for (size_t i = 0; i < kSignals.size(); ++i) {
    if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
}

}  // namespace dressup::platform::sdl

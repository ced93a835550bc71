#include "engine/platform/sdl/notice_box.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace dressup::platform::sdl {

struct NoticeBox::Shared {
  std::mutex mutex;
  std::condition_variable ended;
  bool loopGone = false;
  bool childEnded = false;
  pid_t child = -1;
  std::thread waiter;  // joined for a program; a box of SDL's own is left to the process's end
};

namespace {

void quitTheLoop(NoticeBox::Shared& shared) {
  if (shared.loopGone) return;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// The first of the desktop's dialog programs that starts, showing the notice; -1 when none does.
pid_t spawnNotice(const std::string& title, const std::string& text) {
  const std::vector<std::vector<std::string>> programs = {
      {"zenity", "--error", "--no-markup", "--title=" + title, "--text=" + text},
      {"kdialog", "--title", title, "--error", text},
  };
  for (const auto& args : programs) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) return pid;
  }
  return -1;
}

}  // namespace

NoticeBox::NoticeBox(std::string title, std::string text) : shared_(std::make_shared<Shared>()) {
  if (const pid_t pid = spawnNotice(title, text); pid > 0) {
    shared_->child = pid;
    // The program ends when the player closes it; waiting for it takes a thread, not the loop.
    shared_->waiter = std::thread([shared = shared_.get(), pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      const std::lock_guard lock(shared->mutex);
      shared->childEnded = true;
      quitTheLoop(*shared);
      shared->ended.notify_all();
    });
    return;
  }
  // SDL's box runs its own event loop until it is closed, so it gets a thread of its own, which
  // owns copies of all it uses.
  std::thread([shared = shared_, title = std::move(title), text = std::move(text)] {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) != 0) {
      std::fprintf(stderr, "dressup: cannot show the notice: %s\n", SDL_GetError());
      return;  // the reason is on standard error; the game stays open until the player quits
    }
    const std::lock_guard lock(shared->mutex);
    quitTheLoop(*shared);
  }).detach();
}

NoticeBox::~NoticeBox() {
  std::unique_lock lock(shared_->mutex);
  shared_->loopGone = true;
  if (!shared_->waiter.joinable()) return;
  if (!shared_->childEnded) {
    ::kill(shared_->child, SIGTERM);
    // A box deaf to SIGTERM must not hold the game's exit.
    if (!shared_->ended.wait_for(lock, std::chrono::seconds(2),
                                 [&] { return shared_->childEnded; })) {
      ::kill(shared_->child, SIGKILL);
    }
  }
  lock.unlock();
  shared_->waiter.join();
}

}  // namespace dressup::platform::sdl

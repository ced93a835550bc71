// On a virtual X screen (run through run_on_xvfb.sh): a signal that ends the game while its save
// dialog is open ends the dialog too, whichever signal it is.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/display/loop.h"
#include "engine/platform/sdl/desktop.h"
#include "engine/platform/sdl/save_dialog.h"
#include "engine/render/renderer.h"

namespace dressup::platform::sdl {
namespace {

namespace fs = std::filesystem;

// The game's side, in a child of the test: a window, a dialog that never answers, and the loop
// until something ends it. Exits with the loop's status.
[[noreturn]] void runGameWithOpenDialog(const fs::path& dialogProgram) {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT's default action would dump one
  int status = 90;
  {
    // The dialogs outlive the desktop, as in the real program (see runDesktopGame).
    ChildSaveDialogs dialogs({{dialogProgram.string(), {}, ""}});
    DesktopOptions options;
    options.desktopSaveDialogs = &dialogs;
    options.windowSize = ScreenSize{320, 240};
    std::string error;
    auto desktop = Desktop::open(options, error);
    if (!desktop) std::_Exit(status);
    display::Stage stage;
    display::EventLoop loop(stage);
    render::Renderer renderer;
    dialogs.create()->open({1, 2, 3}, "picture.jpg");
    status = desktop->run(loop, renderer);
  }
  std::_Exit(status);
}

bool alive(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

class QuitSignalsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quit_signals_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::ofstream(root_ / "dialog")
        << "#!/bin/sh\necho $$ > \"" << (root_ / "pid").string() << "\"\nexec sleep 600\n";
    fs::permissions(root_ / "dialog", fs::perms::owner_all);
  }
  void TearDown() override {
    if (dialog_ > 0 && alive(dialog_)) ::kill(dialog_, SIGKILL);
    fs::remove_all(root_);
  }
  fs::path root_;
  pid_t dialog_ = -1;
};

TEST_P(QuitSignalsTest, EndsTheGameAndItsDialog) {
  const int signal = GetParam();
  const pid_t game = ::fork();
  ASSERT_GE(game, 0);
  if (game == 0) runGameWithOpenDialog(root_ / "dialog");

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (dialog_ <= 0 && std::chrono::steady_clock::now() < deadline) {
    std::ifstream(root_ / "pid") >> dialog_;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(dialog_, 0) << "the dialog never started";
  // The loop is running once the dialog has started; the signal may still come early in it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(::kill(game, signal), 0);

  int status = 0;
  ASSERT_EQ(::waitpid(game, &status, 0), game);
  EXPECT_TRUE(WIFEXITED(status)) << strsignal(signal) << ": the game died by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  for (int i = 0; i < 100 && alive(dialog_); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(alive(dialog_)) << strsignal(signal) << ": the dialog outlived the game";
}

INSTANTIATE_TEST_SUITE_P(EachSignal, QuitSignalsTest,
                         ::testing::Values(SIGHUP, SIGQUIT, SIGTERM, SIGINT, SIGPIPE),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace dressup::platform::sdl

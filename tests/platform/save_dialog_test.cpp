/*
 * Runs the save dialogs against a shell script installed under the name of a real dialog program,
 * in a temporary folder that is the whole PATH. Environment variables tell the script what to
 * answer, when and with which exit status, so a test sets them before it calls open. The test then
 * polls until the dialogs are no longer busy and compares the script's recorded arguments and the
 * files on disk with what it expects. The last two tests destroy the dialogs while the script
 * still waits and check that its process is gone.
 */
#include "engine/platform/sdl/save_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace dressup::platform::sdl {
namespace {

namespace fs = std::filesystem;

// Stands in for zenity and kdialog: records its arguments one a line, waits while a gate file
// is missing, prints the answer and exits with the given status.
constexpr const char* kFakeDialog = R"(#!/bin/sh
PATH=/usr/bin:/bin
if [ -n "$FAKE_DIALOG_PID" ]; then echo $$ > "$FAKE_DIALOG_PID"; fi
if [ -n "$FAKE_DIALOG_IGNORE_TERM" ]; then trap '' TERM; fi
for a in "$@"; do printf '%s\n' "$a"; done > "$FAKE_DIALOG_ARGS"
if [ -n "$FAKE_DIALOG_GATE" ]; then
  while [ ! -e "$FAKE_DIALOG_GATE" ]; do sleep 0.01; done
fi
if [ -n "$FAKE_DIALOG_ANSWER" ]; then printf '%s\n' "$FAKE_DIALOG_ANSWER"; fi
exit "${FAKE_DIALOG_STATUS:-0}"
)";

// The environment belongs to the whole process, so what one test sets would reach the next one;
// SetUp clears it and points PATH and the argument file into a new folder.
class SaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's in place, so the pattern has to be a modifiable
    // string, and root_ is taken from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "save_dialog_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "bin");
    fs::create_directory(root_ / "pictures");
    // Copied, because the setenv that follows may invalidate the pointer getenv returns. With PATH
    // reduced to bin, an installed zenity or kdialog of the machine is not found.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (root_ / "bin").c_str(), 1);
    ::setenv("FAKE_DIALOG_ARGS", (root_ / "args").c_str(), 1);
    // The script tests these with -n or a default: left unset, it does not wait, prints nothing
    // and exits with 0.
    for (const char* v : {"FAKE_DIALOG_GATE", "FAKE_DIALOG_ANSWER", "FAKE_DIALOG_STATUS",
                          "FAKE_DIALOG_PID", "FAKE_DIALOG_IGNORE_TERM"}) {
      ::unsetenv(v);
    }
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(root_);
  }

  void install(const std::string& program) {
    const fs::path p = root_ / "bin" / program;
    // The temporary stream closes at the end of this statement, so the script is complete before a
    // test can start it.
    std::ofstream(p) << kFakeDialog;
    fs::permissions(p, fs::perms::owner_all);
  }
  std::vector<std::string> recordedArguments() const {
    std::ifstream in(root_ / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The assertion ends only this helper, not the calling test, which goes on to its own checks
  // after a timeout.
  static void waitUntilClosed(ChildSaveDialogs& dialogs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dialogs.busy() && std::chrono::steady_clock::now() < deadline) {
      dialogs.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(dialogs.busy());
  }
  // The id of the dialog's process, once its script has written it.
  pid_t dialogPid() const {
    // The script writes its id before its arguments, so once the args file exists the id can be
    // read. The wait lasts about 5 seconds (1000 times 5 ms); if no id was written the result
    // stays 0, which callers reject.
    for (int i = 0; i < 1000 && !fs::exists(root_ / "args"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_t pid = 0;
    std::ifstream(root_ / "pid") >> pid;
    return pid;
  }
  // Once a child has been waited for, the id is no child of ours any more; a child still running
  // or left a zombie answers otherwise.
  static bool wasReaped(pid_t pid) {
    // With WNOHANG a running child gives 0 and a zombie gives its id. Asking about a zombie also
    // reaps it, so a second call would answer differently.
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
  }
  static std::vector<uint8_t> read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path root_;
  std::string oldPath_;
  const std::vector<uint8_t> picture_ = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
};

TEST_F(SaveDialogTest, ZenityGetsTheNameAsOneArgumentAndTheFileIsWrittenThere) {
  install("zenity");
  const fs::path target = root_ / "pictures" / "my picture.jpg";
  ::setenv("FAKE_DIALOG_ANSWER", target.c_str(), 1);
  // Shell syntax in the name stays text: no shell ever sees it.
  const std::string name = "Print $(touch " + (root_ / "ran").string() + "); x.jpg.jpg";

  ChildSaveDialogs dialogs;
  auto dialog = dialogs.create();
  dialog->open(picture_, name);
  waitUntilClosed(dialogs);

  EXPECT_EQ(recordedArguments(),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                      "--filename=" + name}));
  EXPECT_FALSE(fs::exists(root_ / "ran"));
  EXPECT_EQ(read(target), picture_);
}

// The script adds a newline to the answer, so the output here ends in CR LF.
TEST_F(SaveDialogTest, AnAnswerEndingInCrLfNamesTheFileWithoutTheCr) {
  install("zenity");
  const fs::path target = root_ / "pictures" / "a.jpg";
  ::setenv("FAKE_DIALOG_ANSWER", (target.string() + "\r").c_str(), 1);
  ChildSaveDialogs dialogs;
  dialogs.create()->open(picture_, "a.jpg");
  waitUntilClosed(dialogs);
  EXPECT_EQ(read(target), picture_);
  EXPECT_FALSE(fs::exists(target.string() + "\r"));
}

TEST_F(SaveDialogTest, OpenReturnsAtOnceAndTheLoopPollsUntilThePlayerAnswers) {
  install("zenity");
  const fs::path target = root_ / "pictures" / "a.jpg";
  ::setenv("FAKE_DIALOG_ANSWER", target.c_str(), 1);
  ::setenv("FAKE_DIALOG_GATE", (root_ / "answered").c_str(), 1);

  ChildSaveDialogs dialogs;
  auto dialog = dialogs.create();
  dialog->open(picture_, "a.jpg");
  EXPECT_TRUE(dialogs.busy());
  // A second press while the dialog is up opens no second dialog and does not disturb the first.
  dialog->open({9, 9, 9}, "b.jpg");
  // The gate file does not exist yet, so about 100 ms of polling must neither finish the dialog
  // nor write the file.
  for (int i = 0; i < 10; ++i) {
    dialogs.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(dialogs.busy());
  EXPECT_FALSE(fs::exists(target));

  // Creating the gate file lets the script leave its loop and print the answer.
  std::ofstream(root_ / "answered") << "";
  waitUntilClosed(dialogs);
  EXPECT_EQ(read(target), picture_);
  // The script overwrites its argument file on each run, so a second dialog would have left b.jpg
  // here.
  EXPECT_EQ(recordedArguments().back(), "--filename=a.jpg");
}

TEST_F(SaveDialogTest, KdialogServesWhenZenityIsMissing) {
  install("kdialog");
  const fs::path target = root_ / "pictures" / "k.jpg";
  ::setenv("FAKE_DIALOG_ANSWER", target.c_str(), 1);
  ChildSaveDialogs dialogs;
  dialogs.create()->open(picture_, "-k.jpg");
  waitUntilClosed(dialogs);
  // A leading dash would read as an option.
  EXPECT_EQ(recordedArguments(), (std::vector<std::string>{"--getsavefilename", "./-k.jpg"}));
  EXPECT_EQ(read(target), picture_);
}

TEST_F(SaveDialogTest, CancelFailuresAndMissingProgramsWriteNothing) {
  struct Case {
    std::string name;
    bool installed;
    const char* status;
    std::string answer;
  };
  const std::string missingFolder = (root_ / "missing" / "a.jpg").string();
  // The first two cases print a usable path but exit with 1 and 5, so the status alone must stop
  // the save. The fourth exits with 0 but names a folder that does not exist, which must not be
  // created.
  const Case cases[] = {
      {"cancelled", true, "1", (root_ / "pictures" / "a.jpg").string()},
      {"dialog error", true, "5", (root_ / "pictures" / "a.jpg").string()},
      {"empty answer", true, "0", ""},
      {"unwritable place", true, "0", missingFolder},
      {"no dialog program", false, "0", (root_ / "pictures" / "a.jpg").string()},
  };
  for (const Case& c : cases) {
    // Removes the script of the case before, without which "no dialog program" would still find
    // one; removing a missing file is no error.
    fs::remove(root_ / "bin" / "zenity");
    if (c.installed) install("zenity");
    ::setenv("FAKE_DIALOG_STATUS", c.status, 1);
    ::setenv("FAKE_DIALOG_ANSWER", c.answer.c_str(), 1);
    ChildSaveDialogs dialogs;
    dialogs.create()->open(picture_, "a.jpg");
    waitUntilClosed(dialogs);
    EXPECT_TRUE(fs::is_empty(root_ / "pictures")) << c.name;
    EXPECT_FALSE(fs::exists(root_ / "missing")) << c.name;
  }
}

TEST_F(SaveDialogTest, QuittingWithTheDialogOpenEndsItWithoutSaving) {
  install("zenity");
  ::setenv("FAKE_DIALOG_ANSWER", (root_ / "pictures" / "a.jpg").c_str(), 1);
  ::setenv("FAKE_DIALOG_GATE", (root_ / "never").c_str(), 1);
  ::setenv("FAKE_DIALOG_PID", (root_ / "pid").c_str(), 1);
  pid_t pid = 0;
  {
    // The gate is never created, so the script cannot finish by itself: it is the destructor at
    // the end of this scope that has to end it.
    ChildSaveDialogs dialogs;
    dialogs.create()->open(picture_, "a.jpg");
    ASSERT_TRUE(dialogs.busy());
    pid = dialogPid();
    ASSERT_GT(pid, 0);
  }
  EXPECT_TRUE(wasReaped(pid));
  EXPECT_TRUE(fs::is_empty(root_ / "pictures"));
}

// A dialog deaf to SIGTERM is killed after the grace period, not waited for.
TEST_F(SaveDialogTest, ADialogThatIgnoresTermIsKilled) {
  install("zenity");
  ::setenv("FAKE_DIALOG_ANSWER", (root_ / "pictures" / "a.jpg").c_str(), 1);
  ::setenv("FAKE_DIALOG_GATE", (root_ / "never").c_str(), 1);
  ::setenv("FAKE_DIALOG_IGNORE_TERM", "1", 1);
  ::setenv("FAKE_DIALOG_PID", (root_ / "pid").c_str(), 1);
  pid_t pid = 0;
  {
    // Leaving this scope before the script has set its trap would let SIGTERM end it, and the kill
    // would go untested; hence the wait for its id.
    ChildSaveDialogs dialogs;
    dialogs.create()->open(picture_, "a.jpg");
    ASSERT_TRUE(dialogs.busy());
    // The trap is set once the script has written its arguments.
    pid = dialogPid();
    ASSERT_GT(pid, 0);
  }
  EXPECT_TRUE(wasReaped(pid));
  EXPECT_TRUE(fs::is_empty(root_ / "pictures"));
}

}  // namespace
}  // namespace dressup::platform::sdl

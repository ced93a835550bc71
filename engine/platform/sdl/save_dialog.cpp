/*
 * Runs a file dialog as a child process and writes the picture to the path it prints. One Runner,
 * shared by ChildSaveDialogs and the dialogs it creates, holds the single child that may be open
 * along with the bytes waiting for it. start() spawns the first program that will run, and returns
 * at once. Each poll() then drains the pipe and checks for the child's end, after which finish()
 * judges the exit status and the path and writes the file. Without calls to poll() nothing is
 * saved.
 */
#include "engine/platform/sdl/save_dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/platform/files/file_writer.h"
#include "engine/platform/sdl/unique_fd.h"

extern char** environ;

namespace dressup::platform::sdl {

std::vector<DialogProgram> defaultDialogPrograms() {
  return {
      {"zenity", {"--file-selection", "--save", "--confirm-overwrite"}, "--filename="},
      {"kdialog", {"--getsavefilename"}, ""},
  };
}

namespace {

// A path answer is far below this; more means the program is not answering with a path.
constexpr size_t kMaxAnswerBytes = 64 * 1024;

void note(const std::string& line) {
  std::fprintf(stderr, "save dialog: %s\n", line.c_str());
}

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

struct ChildSaveDialogs::Runner {
  struct Open {
    pid_t pid = -1;
    std::string program;
    UniqueFd answer;  // the child's standard output
    std::string output;
    std::vector<uint8_t> bytes;
  };

  std::vector<DialogProgram> programs;
  std::optional<Open> open;

  ~Runner() {
    if (!open) return;
    ::kill(open->pid, SIGTERM);
    if (!reaped(open->pid, kExitGraceMs)) {
      // A dialog that ignores SIGTERM must not hold the game's exit.
      ::kill(open->pid, SIGKILL);
      reaped(open->pid, -1);
    }
    note("the dialog was still open at exit; the picture was not saved");
  }

  // Waits up to `ms` (-1: for ever) for the child to end; true once it has been reaped.
  static bool reaped(pid_t pid, int ms) {
    // Polls every 10 ms, so a limit of 2000 allows about 200 sleeps before giving up. With -1
    // waitpid() itself blocks, and the loop only repeats after EINTR. ECHILD counts as reaped,
    // since there is no such child left to wait for.
    for (int waited = 0;; waited += 10) {
      int status = 0;
      const pid_t done = ::waitpid(pid, &status, ms < 0 ? 0 : WNOHANG);
      if (done == pid || (done < 0 && errno == ECHILD)) return true;
      if (done < 0 && errno == EINTR) continue;
      if (ms >= 0 && waited >= ms) return false;
      ::usleep(10'000);
    }
  }

  // Starts the program with its standard output on a pipe; errno-style code on failure.
  int spawn(const DialogProgram& p, const std::string& defaultName, Open& out) {
    int fds[2];
    // Close-on-exec keeps both original ends out of the new program. The read end is made
    // non-blocking next, because readAnswer() reads until nothing is left and would otherwise
    // stall the event loop while the player is choosing.
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);

    std::vector<std::string> args;
    args.push_back(p.program);
    args.insert(args.end(), p.arguments.begin(), p.arguments.end());
    // A name that starts with '-' would read as an option to a program without a prefix.
    std::string name = defaultName;
    if (p.nameArgumentPrefix.empty() && !name.empty() && name[0] == '-') name = "./" + name;
    // With zenity "-a.png" goes as "--filename=-a.png", with kdialog as "./-a.png".
    args.push_back(p.nameArgumentPrefix + name);
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn
    // call has returned.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    FileActions fa;
    posix_spawn_file_actions_addopen(&fa.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 does not inherit close-on-exec, so standard output stays open in the
    // program while the original write end closes.
    posix_spawn_file_actions_adddup2(&fa.actions, writeEnd.get(), STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&fa.actions, STDERR_FILENO + 1);
#endif
    pid_t pid = -1;
    const int rc =
        ::posix_spawnp(&pid, p.program.c_str(), &fa.actions, nullptr, argv.data(), environ);
    // On every return the parent's write end closes with `writeEnd`. Were it kept open, the pipe
    // would never report its end after the child has gone.
    if (rc != 0) return rc;
    out.pid = pid;
    out.program = p.program;
    out.answer = std::move(readEnd);
    return 0;
  }

  void start(std::vector<uint8_t> bytes, const std::string& defaultName) {
    if (open) {
      note("a dialog is already open; this picture was not saved");
      return;
    }
    Open o;
    std::string tried;
    for (const DialogProgram& p : programs) {
      const int rc = spawn(p, defaultName, o);
      if (rc == 0) {
        // The bytes move only once a program runs, so a failed attempt leaves them whole for the
        // next one.
        o.bytes = std::move(bytes);
        open = std::move(o);
        return;
      }
      tried += (tried.empty() ? "" : ", ") + p.program + " (" + std::strerror(rc) + ")";
    }
    note("no dialog program could be started: " + (tried.empty() ? "none known" : tried) +
         "; the picture was not saved");
  }

  // Reads what the child has written so far; false once the pipe is closed.
  bool readAnswer() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(open->answer.get(), buffer, sizeof buffer);
      if (n > 0) {
        // Past the limit the pipe is still drained but the data dropped, so a talkative child
        // cannot block on a full pipe. finish() takes an output that reached the limit as no path.
        if (open->output.size() < kMaxAnswerBytes) open->output.append(buffer, n);
        continue;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }

  void poll() {
    if (!open) return;
    readAnswer();
    int status = 0;
    const pid_t done = ::waitpid(open->pid, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return;
    readAnswer();  // whatever the child wrote before it ended
    // The slot is emptied before finish() runs: the pid is already reaped, and the destructor must
    // not signal a number that may by then belong to another process.
    Open finished = std::move(*open);
    open.reset();
    // A failed wait leaves no usable status, so -1 stands for it and finish() tests for that
    // before using the wait macros.
    finish(finished, done < 0 ? -1 : status);
  }

  static void finish(Open& o, int status) {
    if (status == -1 || !WIFEXITED(status)) {
      note(o.program + " ended abnormally; the picture was not saved");
      return;
    }
    if (WEXITSTATUS(status) == 1) {
      note("cancelled; nothing was saved");
      return;
    }
    if (WEXITSTATUS(status) != 0) {
      note(o.program + " ended with status " + std::to_string(WEXITSTATUS(status)) +
           "; the picture was not saved");
      return;
    }
    // Just one line ending is cut: "/tmp/a.png\r\n" gives "/tmp/a.png", while a second newline
    // before the last would stay as part of the name.
    std::string path = o.output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    // A program that ends its line the DOS way means no CR in the name.
    if (!path.empty() && path.back() == '\r') path.pop_back();
    if (path.empty() || o.output.size() >= kMaxAnswerBytes) {
      note(o.program + " gave no path; the picture was not saved");
      return;
    }
    if (WriteResult r = writeFileAtomically(path, o.bytes); !r) {
      note("the picture was not saved: " + r.error);
    }
  }
};

namespace {

// Holds a share of the runner, so open() still has something to call if this dialog outlives the
// ChildSaveDialogs that made it.
class ChildSaveDialog final : public SaveDialog {
 public:
  explicit ChildSaveDialog(std::shared_ptr<ChildSaveDialogs::Runner> runner)
      : runner_(std::move(runner)) {}
  void open(std::vector<uint8_t> bytes, std::string defaultFileName) override {
    runner_->start(std::move(bytes), defaultFileName);
  }

 private:
  std::shared_ptr<ChildSaveDialogs::Runner> runner_;
};

}  // namespace

ChildSaveDialogs::ChildSaveDialogs(std::vector<DialogProgram> programs)
    : runner_(std::make_shared<Runner>()) {
  runner_->programs = std::move(programs);
}

ChildSaveDialogs::~ChildSaveDialogs() = default;

std::unique_ptr<SaveDialog> ChildSaveDialogs::create() {
  return std::make_unique<ChildSaveDialog>(runner_);
}

void ChildSaveDialogs::poll() {
  runner_->poll();
}

bool ChildSaveDialogs::busy() const {
  return runner_->open.has_value();
}

}  // namespace dressup::platform::sdl

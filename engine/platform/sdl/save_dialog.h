#pragma once

// The desktop save dialog: zenity (else kdialog) runs as a child process, started without a shell
// with the default file name as one argument. The game does not wait for it: the event loop calls
// poll() on each wake-up and, once the player has chosen a path, the bytes are written there
// whole or not at all. Cancel, a missing dialog program and a failed write leave one line on
// standard error and nothing else.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/sdl/polled_save_dialogs.h"

namespace dressup::platform::sdl {

// One program to try, with the arguments that put it into its save mode. The default file name
// goes last, after `nameArgumentPrefix`.
struct DialogProgram {
  std::string program;  // looked up on PATH
  std::vector<std::string> arguments;
  std::string nameArgumentPrefix;  // the default file name follows this, in the same argument
};

std::vector<DialogProgram> defaultDialogPrograms();

class ChildSaveDialogs final : public PolledSaveDialogs {
 public:
  explicit ChildSaveDialogs(std::vector<DialogProgram> programs = defaultDialogPrograms());
  ~ChildSaveDialogs() override;  // ends a dialog still open (see kExitGraceMs); nothing is saved
  ChildSaveDialogs(const ChildSaveDialogs&) = delete;
  ChildSaveDialogs& operator=(const ChildSaveDialogs&) = delete;

  std::unique_ptr<SaveDialog> create() override;

  // Non-blocking: collects the answer of a dialog that has closed and writes its file.
  void poll() override;
  // While a dialog is open the loop wakes up often enough to poll it.
  bool busy() const override;
  int pollIntervalMs() const override { return kPollIntervalMs; }
  static constexpr int kPollIntervalMs = 50;
  // At exit an open dialog gets SIGTERM, and SIGKILL after this long.
  static constexpr int kExitGraceMs = 2000;

  struct Runner;

 private:
  std::shared_ptr<Runner> runner_;
};

}  // namespace dressup::platform::sdl

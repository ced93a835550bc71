#pragma once

#include "engine/platform/services.h"

namespace dressup::platform::sdl {

// Save dialogs that finish outside the game (in another process): while one is busy() the
// event loop wakes up every pollIntervalMs() and calls poll().
class PolledSaveDialogs : public SaveDialogs {
 public:
  virtual void poll() = 0;
  virtual bool busy() const = 0;
  virtual int pollIntervalMs() const = 0;
};

}  // namespace dressup::platform::sdl

#pragma once

// Sound before there is a device to play it on: opening one can take long (where there is no
// sound card SDL tries every driver), so the desktop opens it after the first frame is on the
// screen. Until then a play is held, with the volume set meanwhile, and starts when the device
// comes; from then on every call goes to the device's service. The channels handed out are this
// service's own: a held play has one before the device does.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/services.h"

namespace dressup::platform::sdl {

class HeldAudio final : public Audio {
 public:
  std::optional<ChannelId> play(std::string_view name, std::span<const uint8_t> encoded,
                                double positionMs, int loops) override;
  void setVolume(ChannelId channel, double volume) override;

  // Starts the held plays on `device`, which from now on takes every call; it must outlive this.
  void attach(Audio& device);
  bool attached() const { return device_ != nullptr; }

 private:
  struct Held {
    ChannelId channel = 0;
    std::string name;
    std::vector<uint8_t> encoded;  // the caller's bytes may be gone by the time the device comes
    double positionMs = 0;
    int loops = 0;
    std::optional<double> volume;
  };

  Audio* device_ = nullptr;
  std::vector<Held> held_;
  std::map<ChannelId, std::optional<ChannelId>> onDevice_;  // none: the device did not play it
  ChannelId next_ = 1;
};

}  // namespace dressup::platform::sdl

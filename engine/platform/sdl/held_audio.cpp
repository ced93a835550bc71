/*
 * Every id comes from the one counter next_, whether the play is held or goes straight to the
 * device, so an id handed out before attach() still works afterwards through onDevice_.
 */
#include "engine/platform/sdl/held_audio.h"

#include <utility>

namespace dressup::platform::sdl {

std::optional<ChannelId> HeldAudio::play(std::string_view name, std::span<const uint8_t> encoded,
                                         double positionMs, int loops) {
  if (device_) {
    const std::optional<ChannelId> played = device_->play(name, encoded, positionMs, loops);
    // Nothing to hand out where the device itself plays nothing: the game then knows it is silent.
    if (!played) return std::nullopt;
    onDevice_[next_] = played;
    return next_++;
  }
  held_.push_back({next_,
                   std::string(name),
                   {encoded.begin(), encoded.end()},
                   positionMs,
                   loops,
                   std::nullopt});
  return next_++;
}

void HeldAudio::setVolume(ChannelId channel, double volume) {
  if (!device_) {
    // A later volume replaces an earlier one; an id that matches no held play changes nothing.
    for (Held& h : held_)
      if (h.channel == channel) h.volume = volume;
    return;
  }
  const auto it = onDevice_.find(channel);
  if (it != onDevice_.end() && it->second) device_->setVolume(*it->second, volume);
}

void HeldAudio::attach(Audio& device) {
  device_ = &device;
  std::vector<Held> held = std::move(held_);
  held_.clear();
  for (Held& h : held) {
    const std::optional<ChannelId> played = device.play(h.name, h.encoded, h.positionMs, h.loops);
    // Recorded even when refused: if the device answers 7 for held play 1 and nothing for 2,
    // setVolume(1) reaches channel 7 and setVolume(2) is ignored.
    onDevice_[h.channel] = played;
    if (played && h.volume) device.setVolume(*played, *h.volume);
  }
}

}  // namespace dressup::platform::sdl

#pragma once

// Sound for a page whose package carries its sounds empty: the page fetches each sound as a file
// of its own once the game is showing, so the music never holds the first frame back. A play of a
// sound that has not arrived yet is held, and starts on arrival at whatever volume was set
// meanwhile; a sound that cannot come leaves the game silent. Sounds that the package does carry
// play at once. Everything else is the wrapped service's.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/services.h"

namespace dressup::platform::web {

class ArrivingSoundsAudio final : public Audio {
 public:
  explicit ArrivingSoundsAudio(Audio& inner) : inner_(inner) {}

  std::optional<ChannelId> play(std::string_view name, std::span<const uint8_t> encoded,
                                double positionMs, int loops) override;
  void setVolume(ChannelId channel, double volume) override;

  // Starts the held plays whose sounds have arrived, and drops those whose sounds cannot come.
  void takeArrivals();

 private:
  struct Channel {
    std::optional<ChannelId> inner;  // none while held, or when the sound could not start
    std::string waitingFor;          // empty once started or dropped
    double positionMs = 0;
    int loops = 0;
    std::optional<double> volume;  // set while held
  };

  std::optional<ChannelId> start(std::string_view name, std::span<const uint8_t> encoded,
                                 double positionMs, int loops);
  // The sound's bytes once the page has them; none while they are on their way or when they
  // cannot come (then `gone` is set).
  const std::vector<uint8_t>* arrived(const std::string& name, bool& gone);

  Audio& inner_;
  std::map<ChannelId, Channel> channels_;
  std::map<std::string, std::vector<uint8_t>, std::less<>> arrived_;
  std::set<std::string, std::less<>> unavailable_;
  ChannelId nextChannel_ = 1;
};

}  // namespace dressup::platform::web

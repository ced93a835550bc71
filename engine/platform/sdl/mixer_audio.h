#pragma once

// Sound through SDL2_mixer. The first sound streams through the mixer's music stream (decoded as
// it plays, so a long title track costs neither start-up time nor memory); a sound started while
// that stream is busy is decoded whole and mixed on a channel of its own. Without an audio device
// nothing plays and nothing fails.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/services.h"

namespace dressup::platform::sdl {

// Whether the bytes open like an Ogg Vorbis stream: a first Ogg page that begins the stream and
// carries the Vorbis identification header. Only such bytes reach the mixer's decoders, so a
// package's sound never steers which of its format readers runs.
bool looksLikeOggVorbis(std::span<const uint8_t> bytes);

// 0..1 onto the mixer's 0..128; out-of-range and NaN volumes are clamped (NaN is silence).
int mixerVolume(double volume);

class MixerAudio final : public Audio {
 public:
  MixerAudio();  // opens the default device, or stays silent
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  bool hasDevice() const;

  // `loops` is the number of repeats after the first play. The music stream repeats from the
  // start of the sound; a channel sound repeats from positionMs.
  std::optional<ChannelId> play(std::string_view name, std::span<const uint8_t> encoded,
                                double positionMs, int loops) override;
  void setVolume(ChannelId channel, double volume) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dressup::platform::sdl

#include "engine/platform/sdl/held_audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dressup::platform::sdl {
namespace {

// A device that says what it was asked; channel ids from 100, or none for a sound named "bad".
class RecordingAudio final : public Audio {
 public:
  struct Play {
    std::string name;
    std::vector<uint8_t> bytes;
    double positionMs;
    int loops;
  };
  std::optional<ChannelId> play(std::string_view name, std::span<const uint8_t> encoded,
                                double positionMs, int loops) override {
    plays.push_back({std::string(name), {encoded.begin(), encoded.end()}, positionMs, loops});
    if (name == "bad") return std::nullopt;
    return next++;
  }
  void setVolume(ChannelId channel, double volume) override {
    volumes.push_back({channel, volume});
  }

  std::vector<Play> plays;
  std::vector<std::pair<ChannelId, double>> volumes;
  ChannelId next = 100;
};

TEST(HeldAudioTest, PlaysWaitForTheDeviceWithTheVolumeSetMeanwhile) {
  HeldAudio audio;
  RecordingAudio device;
  std::vector<uint8_t> music{1, 2, 3};
  const auto first = audio.play("TitleMusic", music, 250, 9999);
  const auto second = audio.play("Click", std::vector<uint8_t>{4}, 0, 0);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  audio.setVolume(*first, 0.25);
  audio.setVolume(*first, 0);  // the last one counts
  music.assign({9, 9, 9});     // the caller's bytes may change or go before the device comes

  audio.attach(device);
  ASSERT_EQ(device.plays.size(), 2u);
  EXPECT_EQ(device.plays[0].name, "TitleMusic");
  EXPECT_EQ(device.plays[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(device.plays[0].positionMs, 250);
  EXPECT_EQ(device.plays[0].loops, 9999);
  EXPECT_EQ(device.plays[1].name, "Click");
  // Only the channel whose volume was set gets it, on the device's own channel.
  EXPECT_EQ(device.volumes, (std::vector<std::pair<ChannelId, double>>{{100, 0.0}}));

  // The game's channels go on naming the device's.
  audio.setVolume(*second, 0.5);
  EXPECT_EQ(device.volumes.back(), (std::pair<ChannelId, double>{101, 0.5}));
}

TEST(HeldAudioTest, OnceAttachedEveryCallGoesToTheDevice) {
  HeldAudio audio;
  RecordingAudio device;
  const auto held = audio.play("bad", std::vector<uint8_t>{1}, 0, 0);
  EXPECT_TRUE(held);  // held plays get a channel: whether the device plays them is not known yet
  audio.attach(device);
  audio.setVolume(*held, 1);  // the device played nothing on it: nothing to set
  EXPECT_TRUE(device.volumes.empty());

  const auto later = audio.play("Tone", std::vector<uint8_t>{1}, 0, 2);
  ASSERT_TRUE(later);
  EXPECT_NE(*later, *held);
  EXPECT_EQ(device.plays.size(), 2u);
  audio.setVolume(*later, 0.75);
  EXPECT_EQ(device.volumes, (std::vector<std::pair<ChannelId, double>>{{100, 0.75}}));
  // A device that plays nothing says so at once, as it would without the wrapper.
  EXPECT_FALSE(audio.play("bad", std::vector<uint8_t>{1}, 0, 0));
  audio.setVolume(12345, 0.5);  // an unknown channel changes nothing
  EXPECT_EQ(device.volumes.size(), 1u);
}

}  // namespace
}  // namespace dressup::platform::sdl

/*
 * Plays sounds through SDL_mixer on its dummy driver and reads the mixer's own state back to see
 * what MixerAudio did. The fixture sets the driver by environment variable, so it has to be in
 * place before a MixerAudio is made. Playing yields a channel number or nothing, and bad bytes or
 * a missing device must not cause a failure. The last test needs no device: it checks the
 * container test on intact and altered bytes.
 */
#include "engine/platform/sdl/mixer_audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dressup::platform::sdl {
namespace {

namespace fs = std::filesystem;

// Two seconds of a tone as OGG Vorbis, made by sox (the audio tool of the test machine).
std::vector<uint8_t> toneOgg() {
  // The process id in the name keeps test processes that run side by side from using each other's
  // file.
  const fs::path file =
      fs::temp_directory_path() / ("mixer_audio_test." + std::to_string(::getpid()) + ".ogg");
  const std::string command = "sox -q -n -r 44100 -c 2 '" + file.string() + "' synth 2 sine 440";
  // An empty result tells the caller that the tool failed, and the playback test then skips
  // instead of failing.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  fs::remove(file);
  return bytes;
}

class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { ::unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(MixerAudioTest, PlaysASoundAndSetsTheVolumeOfItsChannel) {
  const std::vector<uint8_t> ogg = toneOgg();
  if (ogg.empty()) GTEST_SKIP() << "sox cannot make an OGG file here";
  MixerAudio audio;
  ASSERT_TRUE(audio.hasDevice());

  const auto music = audio.play("TitleMusic", ogg, 0, 9999);
  ASSERT_TRUE(music);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  audio.setVolume(*music, 0);
  // An argument of -1 reads the current volume without changing it.
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  audio.setVolume(*music, 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);

  // A second sound while the first one plays gets a channel of its own, from a position.
  const auto second = audio.play("Tone", ogg, 500, 0);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *music);
  // Mix_Playing counts sample channels and leaves out the music stream, so 1 here is the second
  // sound alone.
  EXPECT_EQ(Mix_Playing(-1), 1);
  audio.setVolume(*second, 0.5);
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);  // the other channel keeps its volume

  audio.setVolume(12345, 0.5);  // an unknown channel changes nothing
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
}

TEST_F(MixerAudioTest, BadBytesAndAMissingDeviceGiveNoChannelAndNoFailure) {
  {
    MixerAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    // Plenty of bytes but no Ogg signature, so the refusal rests on content and not on length.
    const std::vector<uint8_t> garbage(4096, 0x5A);
    EXPECT_FALSE(audio.play("Noise", garbage, 0, 0));
    EXPECT_FALSE(audio.play("Empty", {}, 0, 0));
  }
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  MixerAudio silent;
  EXPECT_FALSE(silent.hasDevice());
  const std::vector<uint8_t> ogg = toneOgg();
  EXPECT_FALSE(silent.play("TitleMusic", ogg, 0, 9999));
  // Without a device there is no channel to find, and the call must simply do nothing.
  silent.setVolume(1, 0);
}

// Only what opens like Ogg Vorbis reaches the mixer's format readers.
TEST(OggVorbisCheck, TellsTheContainerBeforeAnyDecoder) {
  std::ifstream in(DRESSUP_TITLE_MUSIC, std::ios::binary);
  const std::vector<uint8_t> music{std::istreambuf_iterator<char>(in), {}};
  // Guards the cuts at 20 and 30 and the edits up to byte 29, which would run past the end of a
  // shorter file.
  ASSERT_GT(music.size(), 100u);
  // Each edit works on a fresh copy with one byte changed, so a refusal can come only from that
  // byte. An Ogg page header is 27 bytes plus its segment table; here the first packet starts at
  // 28 with its type, and the codec name follows at 29.
  auto edited = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = music;
    b[at] = value;
    return b;
  };
  const std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"the title music", music, true},
      {"empty", {}, false},
      {"a page header cut short", {music.begin(), music.begin() + 20}, false},
      {"a packet cut short", {music.begin(), music.begin() + 30}, false},
      {"a WAV file", wav, false},
      {"another Ogg version", edited(4, 1), false},
      {"not the first page", edited(5, 0), false},
      {"another codec (Opus, FLAC)", edited(29, 'O'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(looksLikeOggVorbis(c.bytes), c.ok) << c.name;
}

}  // namespace
}  // namespace dressup::platform::sdl

/*
 * Plays Ogg Vorbis sounds through SDL_mixer, which has one music stream and a set of mixing
 * channels. A sound started while the stream is idle is streamed from its encoded bytes; one
 * started while it is busy is decoded whole and played on a free channel. Both forms are cached by
 * name. play() hands out an id for each sound it starts, and setVolume() finds the stream or
 * channel through it. Without a device the object still exists and its calls do nothing.
 */
#include "engine/platform/sdl/mixer_audio.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/platform/sdl/sdl_handles.h"

namespace dressup::platform::sdl {

// Maps 0 to 1 onto SDL_mixer's 0 to 128, with values outside held to the ends: 0.5 gives 64.
int mixerVolume(double volume) {
  if (!(volume > 0)) return 0;  // also NaN
  if (volume >= 1) return MIX_MAX_VOLUME;
  return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 2048;

// A negative count becomes 0, so SDL_mixer's -1 for endless repeats cannot be passed on. The upper
// end leaves room for the loops + 1 in play().
int clampedLoops(int loops) {
  return std::clamp(loops, 0, INT_MAX - 1);
}

// The fixed part of a page header, up to and including the segment count at byte 26.
constexpr size_t kOggPageHeader = 27;

}  // namespace

bool looksLikeOggVorbis(std::span<const uint8_t> bytes) {
  // Ogg page: "OggS", version 0, flags (0x02: first page of the stream), ..., segment count at
  // 26, the segment table, then the packet; the Vorbis identification packet opens "\x01vorbis".
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;  // SDL reads through an int
  if (bytes.size() < kOggPageHeader || std::memcmp(bytes.data(), "OggS", 4) != 0 || bytes[4] != 0 ||
      (bytes[5] & 0x02) == 0) {
    return false;
  }
  // The segment table has one byte for each segment. With one segment the packet starts at 28, and
  // at least 35 bytes are needed.
  const size_t packet = kOggPageHeader + bytes[26];
  static constexpr uint8_t kIdentification[] = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
  return bytes.size() >= packet + sizeof kIdentification &&
         std::memcmp(bytes.data() + packet, kIdentification, sizeof kIdentification) == 0;
}

namespace {

void warn(const char* what, std::string_view name) {
  std::fprintf(stderr, "audio: %s %.*s: %s\n", what, static_cast<int>(name.size()), name.data(),
               Mix_GetError());
}

}  // namespace

struct MixerAudio::Impl {
  // A sound's encoded bytes, which the streamed music reads from while it plays.
  struct Streamed {
    // Must outlive music, which reads from it, so it is declared first. Moving the struct into the
    // map keeps the vector's buffer, and with it the address SDL was given.
    std::vector<uint8_t> bytes;
    MusicHandle music;
  };
  // A sound decoded whole, and the part of it that starts at a given position.
  struct Decoded {
    std::vector<uint8_t> bytes;
    // Declared before fromOffset, so the views are freed before the samples they point into.
    ChunkHandle chunk;
    std::map<Uint32, ChunkHandle> fromOffset;  // views into chunk's samples
  };
  // Where a sound went: the music stream, or a mixer channel with the chunk that was started on
  // it.
  struct Playing {
    bool music = false;
    int mixerChannel = -1;
    Mix_Chunk* chunk = nullptr;
  };

  SubsystemGuard audioSubsystem;
  bool open = false;
  int frequency = kFrequency;
  Uint16 format = AUDIO_S16SYS;
  int outputChannels = kOutputChannels;

  std::map<std::string, Streamed, std::less<>> streamed;
  std::map<std::string, Decoded, std::less<>> decoded;
  std::map<ChannelId, Playing> playing;
  ChannelId nextId = 1;
  // The id of the latest sound on the music stream. Ids start at 1, so 0 matches none.
  ChannelId musicId = 0;

  static bool sameBytes(const std::vector<uint8_t>& a, std::span<const uint8_t> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

  bool stillPlaying(const Playing& p) const {
    if (p.music) return Mix_PlayingMusic() != 0;
    // SDL_mixer reuses channels, so a busy channel counts only if it still has the chunk this
    // sound started.
    return Mix_Playing(p.mixerChannel) && Mix_GetChunk(p.mixerChannel) == p.chunk;
  }

  void forgetFinished() {
    std::erase_if(playing, [&](const auto& entry) {
      // Mix_PlayingMusic() cannot tell one piece of music from another, so a music entry that is
      // not the latest is dropped even while music plays.
      return !stillPlaying(entry.second) || (entry.second.music && entry.first != musicId);
    });
  }

  Mix_Music* musicFor(std::string_view name, std::span<const uint8_t> encoded) {
    if (!looksLikeOggVorbis(encoded)) {
      std::fprintf(stderr, "audio: the sound %.*s is not an Ogg Vorbis stream\n",
                   static_cast<int>(name.size()), name.data());
      return nullptr;
    }
    auto it = streamed.find(name);
    // The same name with other bytes is another sound, so the cached one is replaced. play() comes
    // here only while no music plays, so the erased stream is not in use.
    if (it != streamed.end() && !sameBytes(it->second.bytes, encoded)) {
      streamed.erase(it);
      it = streamed.end();
    }
    if (it == streamed.end()) {
      Streamed s;
      s.bytes.assign(encoded.begin(), encoded.end());
      SDL_RWops* rw = SDL_RWFromConstMem(s.bytes.data(), static_cast<int>(s.bytes.size()));
      // The 1 hands rw over to SDL_mixer, which frees it on failure as well.
      s.music.reset(rw ? Mix_LoadMUS_RW(rw, 1) : nullptr);
      if (!s.music) {
        warn("cannot read the sound", name);
        return nullptr;
      }
      it = streamed.emplace(std::string(name), std::move(s)).first;
    }
    return it->second.music.get();
  }

  // Returns the whole sound for position 0, otherwise a view that starts at the position; null on
  // failure or when the position is at or past the end. The chunk stays owned by the cache.
  Mix_Chunk* chunkFor(std::string_view name, std::span<const uint8_t> encoded, double positionMs) {
    if (!looksLikeOggVorbis(encoded)) {
      std::fprintf(stderr, "audio: the sound %.*s is not an Ogg Vorbis stream\n",
                   static_cast<int>(name.size()), name.data());
      return nullptr;
    }
    auto it = decoded.find(name);
    if (it != decoded.end() && !sameBytes(it->second.bytes, encoded)) {
      Mix_HaltChannel(-1);  // the old samples may still be playing
      decoded.erase(it);
      it = decoded.end();
    }
    if (it == decoded.end()) {
      Decoded d;
      d.bytes.assign(encoded.begin(), encoded.end());
      SDL_RWops* rw = SDL_RWFromConstMem(d.bytes.data(), static_cast<int>(d.bytes.size()));
      d.chunk.reset(rw ? Mix_LoadWAV_RW(rw, 1) : nullptr);
      if (!d.chunk) {
        warn("cannot decode the sound", name);
        return nullptr;
      }
      it = decoded.emplace(std::string(name), std::move(d)).first;
    }
    Decoded& d = it->second;
    // 16-bit stereo takes 4 bytes a frame. Starting at 500 ms at 44100 Hz skips 22050 frames, or
    // 88200 bytes.
    const Uint32 frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * outputChannels;
    const double frames = std::max(0.0, positionMs) * frequency / 1000.0;
    // Rounded down to a whole frame, since a start inside one would mix up the channels. The cap
    // keeps a huge position from overflowing the cast.
    const Uint32 offset = static_cast<Uint32>(
        std::min<double>(std::floor(frames) * frameBytes, d.chunk->alen / frameBytes * frameBytes));
    if (offset == 0) return d.chunk.get();
    if (offset >= d.chunk->alen) return nullptr;  // starts after the end: nothing to play
    auto part = d.fromOffset.find(offset);
    if (part == d.fromOffset.end()) {
      // The view shares the decoded samples instead of copying them, and is kept for the next
      // start at this offset.
      ChunkHandle view(Mix_QuickLoad_RAW(d.chunk->abuf + offset, d.chunk->alen - offset));
      if (!view) return nullptr;
      part = d.fromOffset.emplace(offset, std::move(view)).first;
    }
    return part->second.get();
  }
};

MixerAudio::MixerAudio() : impl_(std::make_unique<Impl>()) {
  impl_->audioSubsystem = SubsystemGuard(SDL_INIT_AUDIO);
  if (!impl_->audioSubsystem) {
    std::fprintf(stderr, "audio: no sound device (%s); the game runs silent\n", SDL_GetError());
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
    std::fprintf(stderr, "audio: cannot open the sound device (%s); the game runs silent\n",
                 Mix_GetError());
    Mix_Quit();
    impl_->audioSubsystem.reset();
    return;
  }
  // The device may have opened with other settings than those asked for, and chunkFor() must count
  // its offsets in the real ones.
  Mix_QuerySpec(&impl_->frequency, &impl_->format, &impl_->outputChannels);
  impl_->open = true;
}

// Sounds are stopped before their memory is freed, and chunks and music are freed while the mixer
// is still open.
MixerAudio::~MixerAudio() {
  if (!impl_->open) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  impl_->playing.clear();
  impl_->decoded.clear();
  impl_->streamed.clear();
  Mix_CloseAudio();
  Mix_Quit();
}

bool MixerAudio::hasDevice() const {
  return impl_->open;
}

std::optional<ChannelId> MixerAudio::play(std::string_view name, std::span<const uint8_t> encoded,
                                          double positionMs, int loops) {
  Impl& m = *impl_;
  if (!m.open || encoded.empty()) return std::nullopt;
  // Finished entries go first, so the map does not grow with every sound played.
  m.forgetFinished();
  loops = clampedLoops(loops);
  if (!std::isfinite(positionMs)) positionMs = 0;

  // Only one piece of music can play at a time, so the stream goes to whichever sound finds it
  // idle.
  if (!Mix_PlayingMusic()) {
    Mix_Music* music = m.musicFor(name, encoded);
    if (!music) return std::nullopt;
    // The volume belongs to the stream, not to the sound, and setVolume() may have lowered it for
    // an earlier one.
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    // The stream counts plays, not repeats.
    if (Mix_FadeInMusicPos(music, loops + 1, 0, std::max(0.0, positionMs) / 1000.0) != 0) {
      warn("cannot play the sound", name);
      return std::nullopt;
    }
    m.musicId = m.nextId++;
    m.playing[m.musicId] = {true, -1, nullptr};
    return m.musicId;
  }

  Mix_Chunk* chunk = m.chunkFor(name, encoded, positionMs);
  if (!chunk) return std::nullopt;
  // The -1 picks a free channel. Here loops counts repeats: 2 means three plays, for which the
  // stream above is given 3.
  const int channel = Mix_PlayChannel(-1, chunk, loops);
  if (channel < 0) {
    warn("no free channel for the sound", name);
    return std::nullopt;
  }
  // A reused channel keeps the volume of its last sound, so it is reset.
  Mix_Volume(channel, MIX_MAX_VOLUME);
  const ChannelId id = m.nextId++;
  m.playing[id] = {false, channel, chunk};
  return id;
}

void MixerAudio::setVolume(ChannelId channel, double volume) {
  Impl& m = *impl_;
  auto it = m.playing.find(channel);
  // An id that is unknown or whose sound has ended is ignored; its channel may already belong to
  // another sound.
  if (it == m.playing.end() || !m.stillPlaying(it->second)) return;
  if (it->second.music) {
    if (channel == m.musicId) Mix_VolumeMusic(mixerVolume(volume));
  } else {
    Mix_Volume(it->second.mixerChannel, mixerVolume(volume));
  }
}

}  // namespace dressup::platform::sdl

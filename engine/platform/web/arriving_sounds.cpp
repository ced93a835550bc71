/*
 * Hands out its own channel numbers over the wrapped audio service, so that a play can get a
 * number before its bytes exist. play() starts at once when the bytes come with the call or were
 * fetched earlier; otherwise it records a held channel. takeArrivals() has to be called again from
 * time to time, as it is what starts held channels. Both look sounds up through arrived(), which
 * caches bytes by name and remembers the names that cannot come.
 */
#include "engine/platform/web/arriving_sounds.h"

#include <cstdio>
#include <utility>

#include "engine/content/sound_files.h"

// browser_library.js
extern "C" {
int dressup_sound_bytes(const char* name, uint8_t* into, int capacity);
void dressup_report_sound_started(const char* name, double volume);
}

namespace dressup::platform::web {

namespace {

// What dressup_sound_bytes answers besides a size; -2 is a failed fetch, which the page has
// explained on its console already.
constexpr int kOnItsWay = -1;
constexpr int kNoSuchFile = -3;

}  // namespace

std::optional<ChannelId> ArrivingSoundsAudio::play(std::string_view name,
                                                   std::span<const uint8_t> encoded,
                                                   double positionMs, int loops) {
  if (!encoded.empty()) return start(name, encoded, positionMs, loops);
  const std::string key(name);
  bool gone = false;
  if (const std::vector<uint8_t>* bytes = arrived(key, gone))
    return start(name, *bytes, positionMs, loops);
  if (gone) return std::nullopt;
  const ChannelId id = nextChannel_++;
  // A held channel has no inner channel and a non-empty waitingFor; takeArrivals() and setVolume()
  // recognise it by that.
  channels_[id] = Channel{std::nullopt, key, positionMs, loops, std::nullopt};
  return id;
}

void ArrivingSoundsAudio::setVolume(ChannelId channel, double volume) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  // A started channel passes the volume on, a held one stores the latest value for its start, and
  // a dropped one ignores it.
  if (it->second.inner)
    inner_.setVolume(*it->second.inner, volume);
  else if (!it->second.waitingFor.empty())
    it->second.volume = volume;
}

void ArrivingSoundsAudio::takeArrivals() {
  for (auto& [id, channel] : channels_) {
    if (channel.waitingFor.empty()) continue;
    bool gone = false;
    const std::vector<uint8_t>* bytes = arrived(channel.waitingFor, gone);
    if (!bytes && !gone) continue;
    // Clearing waitingFor settles the channel before the outcome is known, so neither a missing
    // sound nor a failed play is tried again on the next call.
    const std::string name = std::exchange(channel.waitingFor, {});
    if (!bytes) continue;
    const double volume = channel.volume.value_or(1.0);
    channel.inner = inner_.play(name, *bytes, channel.positionMs, channel.loops);
    if (!channel.inner) continue;
    // Without a stored volume the inner channel is left as it started, and 1.0 is what gets
    // reported.
    if (channel.volume) inner_.setVolume(*channel.inner, volume);
    dressup_report_sound_started(name.c_str(), volume);
  }
}

std::optional<ChannelId> ArrivingSoundsAudio::start(std::string_view name,
                                                    std::span<const uint8_t> encoded,
                                                    double positionMs, int loops) {
  const std::optional<ChannelId> inner = inner_.play(name, encoded, positionMs, loops);
  if (!inner) return std::nullopt;
  // The number is taken only after the inner play succeeded, so a failed start leaves no channel
  // behind.
  const ChannelId id = nextChannel_++;
  channels_[id] = Channel{inner, {}, positionMs, loops, std::nullopt};
  dressup_report_sound_started(std::string(name).c_str(), 1.0);
  return id;
}

const std::vector<uint8_t>* ArrivingSoundsAudio::arrived(const std::string& name, bool& gone) {
  if (const auto it = arrived_.find(name); it != arrived_.end()) return &it->second;
  gone = unavailable_.contains(name);
  if (gone) return nullptr;
  // The name becomes part of a file's address on the page.
  if (const std::string why = content::soundNameProblem(name); !why.empty()) {
    std::fprintf(stderr, "dressup: %s; the game goes on without it\n", why.c_str());
    unavailable_.insert(name);
    gone = true;
    return nullptr;
  }
  // A null buffer with capacity 0 asks for the size alone; the second call below copies the bytes.
  const int size = dressup_sound_bytes(name.c_str(), nullptr, 0);
  if (size == kOnItsWay) return nullptr;
  if (size < 0) {
    if (size == kNoSuchFile)
      std::fprintf(stderr,
                   "dressup: the page has no file for the sound %s; the game goes on "
                   "without it\n",
                   name.c_str());
    unavailable_.insert(name);
    gone = true;
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (dressup_sound_bytes(name.c_str(), bytes.data(), size) != size) {
    unavailable_.insert(name);
    gone = true;
    return nullptr;
  }
  // Map entries stay where they are when others are added, and nothing here erases them, so the
  // returned pointer stays valid.
  return &arrived_.emplace(name, std::move(bytes)).first->second;
}

}  // namespace dressup::platform::web

#pragma once

// The services a device gives the game, one small interface each. Backends: sdl/ (the desktop
// program), web/ (the browser page, on top of sdl/), headless/ (tests and tools). The game
// receives them as a Services bundle and never includes a backend header.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dressup::platform {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// Screen and application.
class Application {
 public:
  virtual ~Application() = default;
  virtual void enterInteractiveFullScreen() = 0;            // keyboard input stays available
  virtual ScreenSize stageSize() const = 0;                 // in device pixels
  virtual std::filesystem::path installFolder() const = 0;  // where the content file lies
  virtual void quit() = 0;
  virtual bool quitting() const = 0;
};

using ChannelId = int;

class Audio {
 public:
  virtual ~Audio() = default;
  // Plays encoded bytes (the package's sound `name`) from positionMs, repeating `loops` times.
  // nullopt when no channel could be opened (no device): the game goes on silent.
  virtual std::optional<ChannelId> play(std::string_view name, std::span<const uint8_t> encoded,
                                        double positionMs, int loops) = 0;
  virtual void setVolume(ChannelId channel, double volume) = 0;  // 0..1
};

enum class BannerKind { AdaptiveSmart };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

class Ads {
 public:
  virtual ~Ads() = default;
  virtual void setup(std::string_view bannerAdUnitId) = 0;
  virtual void showBanner(BannerKind kind, HAlign h, VAlign v) = 0;
  // May fail (the caller swallows it); on success the service shows the ad itself once loaded.
  virtual bool loadInterstitial(std::string_view adUnitId, bool showWhenLoaded) = 0;
};

// Pixels as cairo's ARGB32 lays them out in memory on a little-endian CPU: B, G, R, A per pixel,
// premultiplied.
struct ImageView {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
};

class JpegEncoder {
 public:
  virtual ~JpegEncoder() = default;
  // Quality 1..100; nullopt when encoding fails.
  virtual std::optional<std::vector<uint8_t>> encode(const ImageView& image, int quality) = 0;
};

// Lets the player choose where a file goes and writes it there. The game does not wait: open()
// returns at once; cancel and failures end silently for the player.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  virtual void open(std::vector<uint8_t> bytes, std::string defaultFileName) = 0;
};

class SaveDialogs {
 public:
  virtual ~SaveDialogs() = default;
  virtual std::unique_ptr<SaveDialog> create() = 0;
};

enum class HostKind { Standalone, TestPlayer, Browser, Device };

struct [[nodiscard]] ProbeResult {
  enum class Outcome { Opened, SecurityRefused, Failed };
  Outcome outcome = Outcome::Opened;
  std::string text;  // the platform's own text for a refusal or a failure
};

class Host {
 public:
  virtual ~Host() = default;
  virtual HostKind kind() const = 0;
  // Asks to open the web page of a request; an empty url is a request with no address.
  virtual ProbeResult openPage(std::string_view url) = 0;
};

class DebugLog {
 public:
  virtual ~DebugLog() = default;
  virtual void write(std::string_view line) = 0;
};

// Errors that no code caught; the report lets the game go on.
class ErrorReport {
 public:
  virtual ~ErrorReport() = default;
  virtual void unhandled(std::string_view message) = 0;
};

class Random {
 public:
  virtual ~Random() = default;
  virtual double next() = 0;  // uniform, 0 <= r < 1
};

struct Services {
  Application& app;
  Audio& audio;
  Ads& ads;
  JpegEncoder& jpeg;
  SaveDialogs& saveDialogs;
  Host& host;
  DebugLog& log;
  ErrorReport& errors;
  Random& random;
};

}  // namespace dressup::platform

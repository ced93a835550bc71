#pragma once

// Headless services for tests and tools: a virtual clock read from the event loop, recording
// services that keep what the game asked for as timestamped lines, scripted random values and
// scripted answers for the save dialog and the web-page probe. Nothing reaches a device.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/services.h"

namespace dressup::platform::headless {

using Clock = std::function<int64_t()>;  // virtual milliseconds

// Timestamped lines, "T TEXT", T in ms of virtual time.
class Recorder {
 public:
  explicit Recorder(const Clock& clock) : clock_(clock) {}
  void add(std::string_view text);
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  const Clock& clock_;
  std::vector<std::string> lines_;
};

// Numbers as the recorded lines and the play tool print them: integers without a fraction,
// others with at most four decimals, no "-0".
std::string formatNumber(double value);

class HeadlessApplication : public Application {
 public:
  void enterInteractiveFullScreen() override { fullScreen_ = true; }
  ScreenSize stageSize() const override { return size_; }
  std::filesystem::path installFolder() const override { return installFolder_; }
  void quit() override { quitting_ = true; }
  bool quitting() const override { return quitting_; }

  void setStageSize(ScreenSize size) { size_ = size; }
  void setInstallFolder(std::filesystem::path folder) { installFolder_ = std::move(folder); }
  bool fullScreen() const { return fullScreen_; }

 private:
  ScreenSize size_;  // none until the session sets it
  std::filesystem::path installFolder_;
  bool fullScreen_ = false, quitting_ = false;
};

// "T play SOUND pos=P loops=N", "T volume V".
class HeadlessAudio : public Audio {
 public:
  explicit HeadlessAudio(const Clock& clock) : lines_(clock) {}
  std::optional<ChannelId> play(std::string_view name, std::span<const uint8_t> encoded,
                                double positionMs, int loops) override;
  void setVolume(ChannelId channel, double volume) override;

  void setNoDevice(bool on) { noDevice_ = on; }
  const Recorder& lines() const { return lines_; }
  // Per channel opened: the sound's name and its volume (1 until set).
  struct Channel {
    std::string sound;
    double volume = 1;
  };
  const std::vector<Channel>& channels() const { return channels_; }

 private:
  Recorder lines_;
  std::vector<Channel> channels_;
  bool noDevice_ = false;
};

// "T setup ID", "T banner KIND HALIGN VALIGN", "T interstitial ID show=1".
class HeadlessAds : public Ads {
 public:
  explicit HeadlessAds(const Clock& clock) : lines_(clock) {}
  void setup(std::string_view bannerAdUnitId) override;
  void showBanner(BannerKind kind, HAlign h, VAlign v) override;
  bool loadInterstitial(std::string_view adUnitId, bool showWhenLoaded) override;

  // A failing network: the request is still recorded, then refused (or thrown, as some ad
  // extensions do).
  enum class InterstitialFailure { None, Refuse, Throw };
  void setInterstitialFailure(InterstitialFailure f) { failure_ = f; }
  const Recorder& lines() const { return lines_; }

 private:
  Recorder lines_;
  InterstitialFailure failure_ = InterstitialFailure::None;
};

// What the test answers the next save dialogs with.
struct SaveAnswer {
  std::optional<std::filesystem::path> path;  // nullopt: the player cancels
};

// A save dialog answered at once from the scripted answer. The file is written whole or not at
// all: the bytes go to a temporary file beside the target, which is then renamed.
class HeadlessSaveDialogs : public SaveDialogs {
 public:
  struct Opened {
    std::string defaultFileName;
    size_t bytes = 0;
    std::optional<std::filesystem::path> path;  // where the answer pointed, if anywhere
    bool written = false;
    std::string error;  // why it was not written, when it was not
  };
  std::unique_ptr<SaveDialog> create() override;

  void setAnswer(SaveAnswer answer) { answer_ = std::move(answer); }
  const std::vector<Opened>& opened() const { return opened_; }
  size_t created() const { return created_; }

 private:
  class Dialog;
  SaveAnswer answer_;
  std::vector<Opened> opened_;
  size_t created_ = 0;
};

class HeadlessHost : public Host {
 public:
  HostKind kind() const override { return kind_; }
  ProbeResult openPage(std::string_view url) override;

  void setKind(HostKind kind) { kind_ = kind; }
  void setProbe(ProbeResult result) { probe_ = std::move(result); }
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  HostKind kind_ = HostKind::Standalone;
  ProbeResult probe_;
  std::vector<std::string> requests_;
};

// Debug-log lines and unhandled-error reports share one record, in the order they came:
// "T log TEXT", "T error TEXT" (a line break inside TEXT is written as \n).
class HeadlessLog : public DebugLog, public ErrorReport {
 public:
  explicit HeadlessLog(const Clock& clock) : lines_(clock) {}
  void write(std::string_view line) override;
  void unhandled(std::string_view message) override;
  const Recorder& lines() const { return lines_; }

 private:
  Recorder lines_;
};

// The scripted values in order, then the fallback for ever.
class ScriptedRandom : public Random {
 public:
  static constexpr double kFallback = 0.5;
  double next() override;
  void setValues(std::vector<double> values);
  size_t draws() const { return draws_; }

 private:
  std::deque<double> values_;
  size_t draws_ = 0;
};

// The real encoder, with a record of what it was given: the last picture, as an un-premultiplied
// copy, and its quality.
class HeadlessJpeg : public JpegEncoder {
 public:
  HeadlessJpeg();
  ~HeadlessJpeg() override;
  std::optional<std::vector<uint8_t>> encode(const ImageView& image, int quality) override;

  struct Picture {
    int width = 0;
    int height = 0;
    int quality = 0;
    std::vector<uint8_t> bgraPremultiplied;  // as the encoder was given it, rows packed
    struct Pixel {
      uint8_t r, g, b, a;
    };
    Pixel at(int x, int y) const;
  };
  const std::optional<Picture>& lastPicture() const { return last_; }
  size_t encoded() const { return encoded_; }
  void setFailing(bool on) { failing_ = on; }  // an encoder that gives nothing

 private:
  std::unique_ptr<JpegEncoder> real_;
  std::optional<Picture> last_;
  size_t encoded_ = 0;
  bool failing_ = false;
};

// Every service, owned in one place. The clock reads 0 until a loop's time is attached.
class Platform {
  Clock clock_;  // first: the recorders below hold a reference to it

 public:
  Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  void setClock(Clock clock) { clock_ = std::move(clock); }
  Services services();

  HeadlessApplication app;
  HeadlessAudio audio;
  HeadlessAds ads;
  HeadlessJpeg jpeg;
  HeadlessSaveDialogs saveDialogs;
  HeadlessHost host;
  HeadlessLog log;
  ScriptedRandom random;
};

}  // namespace dressup::platform::headless

#pragma once

// The small desktop services: the stand-alone host, standard error for the debug log and the
// unhandled-error report, a randomly seeded random source, and the ad service (the desktop has
// no ad network: it takes the calls and shows nothing, or a placeholder in the demo build).

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "engine/platform/services.h"

namespace dressup::platform::sdl {

class StandaloneHost final : public Host {
 public:
  HostKind kind() const override { return HostKind::Standalone; }
  // The desktop player opens no web pages; a request without an address fails as such.
  ProbeResult openPage(std::string_view url) override;
};

class StderrLog final : public DebugLog {
 public:
  void write(std::string_view line) override;
};

// A sink that prints each text it is given as one line of standard error after `prefix`: the
// content loader's reasons go there (the game itself drops a failed load without a word).
std::function<void(std::string_view)> stderrLines(std::string prefix);

class StderrErrorReport final : public ErrorReport {
 public:
  void unhandled(std::string_view message) override;
};

// 53 random bits onto [0, 1): every value is exactly representable, and 1 is never reached.
double unitInterval(uint64_t bits);

class SeededRandom final : public Random {
 public:
  SeededRandom();
  double next() override;

 private:
  std::mt19937_64 engine_;
};

// What the player sees of the ads, drawn by the window over the game.
struct AdPlaceholders {
  bool banner = false;
  HAlign bannerH = HAlign::Center;
  VAlign bannerV = VAlign::Top;
  bool interstitial = false;
  friend bool operator==(const AdPlaceholders&, const AdPlaceholders&) = default;
};

class DesktopAds final : public Ads {
 public:
  // `placeholders`: show stand-ins for the banner and the interstitials (the demo build).
  explicit DesktopAds(bool placeholders) : placeholders_(placeholders) {}

  void setup(std::string_view bannerAdUnitId) override;
  void showBanner(BannerKind kind, HAlign h, VAlign v) override;
  bool loadInterstitial(std::string_view adUnitId, bool showWhenLoaded) override;

  const AdPlaceholders& showing() const { return showing_; }
  // A press on the interstitial closes it; true when the press was taken.
  bool pressed();

 private:
  bool placeholders_;
  AdPlaceholders showing_;
};

}  // namespace dressup::platform::sdl

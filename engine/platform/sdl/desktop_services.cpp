/*
 * Backs the small services with standard error and a random engine, and keeps the state of the ad
 * placeholders. Ad calls only change that state, and only in the demo build; the window reads it
 * through showing() when it presents, and pressed() takes the interstitial away again.
 */
#include "engine/platform/sdl/desktop_services.h"

#include <cstdio>

namespace dressup::platform::sdl {

namespace {

void printLine(const char* prefix, std::string_view text) {
  // The view need not end in a null, so its length is passed as the precision.
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

}  // namespace

ProbeResult StandaloneHost::openPage(std::string_view url) {
  if (url.empty()) return {ProbeResult::Outcome::Failed, "no address"};
  return {ProbeResult::Outcome::Failed, "the desktop player opens no web pages"};
}

void StderrLog::write(std::string_view line) {
  printLine("log: ", line);
}

std::function<void(std::string_view)> stderrLines(std::string prefix) {
  return [prefix = std::move(prefix)](std::string_view text) { printLine(prefix.c_str(), text); };
}

void StderrErrorReport::unhandled(std::string_view message) {
  printLine("unhandled error: ", message);
}

double unitInterval(uint64_t bits) {
  // Dropping 11 bits leaves 53, as many as a double holds exactly. With only the top bit set, 2^63
  // becomes 2^52 and the result is 0.5.
  return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

SeededRandom::SeededRandom() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  engine_.seed(seed);
}

double SeededRandom::next() {
  return unitInterval(engine_());
}

void DesktopAds::setup(std::string_view bannerAdUnitId) {
  if (placeholders_) printLine("ads: set up with ", bannerAdUnitId);
}

void DesktopAds::showBanner(BannerKind, HAlign h, VAlign v) {
  if (!placeholders_) return;
  printLine("ads: ", "banner");
  showing_.banner = true;
  showing_.bannerH = h;
  showing_.bannerV = v;
}

bool DesktopAds::loadInterstitial(std::string_view adUnitId, bool showWhenLoaded) {
  // Reports success without placeholders too, though nothing is shown.
  if (!placeholders_) return true;
  printLine("ads: interstitial ", adUnitId);
  if (showWhenLoaded) showing_.interstitial = true;
  return true;
}

bool DesktopAds::pressed() {
  if (!showing_.interstitial) return false;
  showing_.interstitial = false;
  return true;
}

}  // namespace dressup::platform::sdl

#include "engine/platform/sdl/desktop_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/platform/sdl/mixer_audio.h"

namespace dressup::platform::sdl {
namespace {

// Values outside 0 to 1 are clamped and NaN counts as silence. 0.004 * 128 is 0.512 and must give
// 1, so plain truncation would fail.
TEST(MixerVolume, MapsOntoTheMixerRange) {
  const struct {
    double volume;
    int expected;
  } cases[] = {{0, 0},
               {1, 128},
               {0.5, 64},
               {0.004, 1},
               {-1, 0},
               {7, 128},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(mixerVolume(c.volume), c.expected) << c.volume;
}

TEST(SeededRandom, StaysBelowOne) {
  // A naive bits-to-double conversion rounds the largest draws up to exactly 1.
  EXPECT_LT(unitInterval(~uint64_t{0}), 1.0);
  EXPECT_EQ(unitInterval(0), 0.0);
  SeededRandom random;
  for (int i = 0; i < 1000; ++i) {
    const double r = random.next();
    // An ASSERT, so that the first bad draw ends the loop instead of repeating the failure.
    ASSERT_TRUE(r >= 0 && r < 1) << r;
  }
}

TEST(StandaloneHost, AProbeWithoutAddressFailsAsSuchAndIsNoSecurityRefusal) {
  StandaloneHost host;
  EXPECT_EQ(host.kind(), HostKind::Standalone);
  const ProbeResult r = host.openPage("");
  EXPECT_EQ(r.outcome, ProbeResult::Outcome::Failed);
  EXPECT_EQ(r.text, "no address");
}

TEST(DesktopAds, PlaceholdersOnlyInTheDemoBuildAndAPressClosesTheInterstitial) {
  DesktopAds quiet(false);
  quiet.setup("ca-app-pub-3940256099942544/6300978111");
  quiet.showBanner(BannerKind::AdaptiveSmart, HAlign::Center, VAlign::Top);
  EXPECT_TRUE(quiet.loadInterstitial("ca-app-pub-3940256099942544/1033173712", true));
  // Outside the demo build loading still reports success, so callers go on as usual although
  // nothing appears.
  EXPECT_EQ(quiet.showing(), AdPlaceholders{});
  EXPECT_FALSE(quiet.pressed());

  DesktopAds demo(true);
  demo.setup("ca-app-pub-3940256099942544/6300978111");
  demo.showBanner(BannerKind::AdaptiveSmart, HAlign::Center, VAlign::Top);
  EXPECT_TRUE(demo.showing().banner);
  EXPECT_FALSE(demo.pressed());  // nothing to close: the press goes to the game
  EXPECT_TRUE(demo.loadInterstitial("ca-app-pub-3940256099942544/1033173712", true));
  EXPECT_TRUE(demo.showing().interstitial);
  // True means that the press was used up by closing the interstitial and must not reach the game
  // as well.
  EXPECT_TRUE(demo.pressed());
  EXPECT_FALSE(demo.showing().interstitial);
  EXPECT_TRUE(demo.showing().banner);
}

}  // namespace
}  // namespace dressup::platform::sdl

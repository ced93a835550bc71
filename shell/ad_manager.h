#pragma once

#include <string_view>

#include "engine/platform/services.h"

namespace dressup::shell {

// Every call to the advertising service. The unit ids are deployment settings of the build.
class AdManager {
 public:
  static constexpr double BANNER_HEIGHT =
      64;  // stage pixels kept free at the top, whatever the banner's size

  explicit AdManager(platform::Ads& ads);
  void showBanner();
  // A failed request is dropped; the next tick tries again.
  void showInterstitial();

  static std::string_view bannerAdUnitId();
  static std::string_view interstitialAdUnitId();

 private:
  platform::Ads& ads_;
};

}  // namespace dressup::shell

#include "shell/ad_manager.h"

namespace dressup::shell {

AdManager::AdManager(platform::Ads& ads) : ads_(ads) {
  ads_.setup(bannerAdUnitId());
}

void AdManager::showBanner() {
  ads_.showBanner(platform::BannerKind::AdaptiveSmart, platform::HAlign::Center,
                  platform::VAlign::Top);
}

void AdManager::showInterstitial() {
  try {
    ads_.loadInterstitial(interstitialAdUnitId(), true);
  } catch (...) {
    // An ad that cannot be had is no concern of the game.
  }
}

std::string_view AdManager::bannerAdUnitId() {
  return DRESSUP_BANNER_AD_UNIT_ID;
}
std::string_view AdManager::interstitialAdUnitId() {
  return DRESSUP_INTERSTITIAL_AD_UNIT_ID;
}

}  // namespace dressup::shell

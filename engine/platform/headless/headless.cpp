/*
 * Stands in for the platform services without a screen, sound device or ad network. Audio, ads and
 * log turn calls into text lines stamped with a clock, while the save dialogs, host and JPEG
 * encoder keep records of their own. What the caller gets back is set beforehand: a failure kind,
 * a dialog path, a probe result, a list of random values. Saving and encoding still do the real
 * work, through writeFileAtomically and TurboJpegEncoder.
 */
#include "engine/platform/headless/headless.h"

#include "engine/platform/files/file_writer.h"
#include "engine/platform/jpeg/jpeg_encoder.h"
#include "engine/platform/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace dressup::platform::headless {

// At most four decimals with trailing zeros cut, so recorded lines stay stable: 3.0 gives "3",
// 0.25 gives "0.25" and 1.00004 gives "1".
std::string formatNumber(double value) {
  double rounded = std::round(value * 10000.0) / 10000.0;
  // -0.00001 rounds to negative zero, which compares equal to 0 and is replaced by the positive
  // one.
  if (rounded == 0) rounded = 0;  // no "-0"
  char buffer[64];
  if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
    return buffer;
  }
  std::snprintf(buffer, sizeof buffer, "%.4f", rounded);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  // Stripping zeros stops at the point, so the zeros of a large whole number survive:
  // "1000000000000000.0000" loses only its fraction.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

void Recorder::add(std::string_view text) {
  // Without a clock, lines are stamped 0.
  int64_t now = clock_ ? clock_() : 0;
  lines_.push_back(std::to_string(now) + " " + std::string(text));
}

std::optional<ChannelId> HeadlessAudio::play(std::string_view name,
                                             std::span<const uint8_t> /*encoded*/,
                                             double positionMs, int loops) {
  lines_.add("play " + std::string(name) + " pos=" + formatNumber(positionMs) +
             " loops=" + std::to_string(loops));
  // The attempt is already recorded here, so a missing device still leaves its "play" line but
  // adds no channel.
  if (noDevice_) return std::nullopt;
  channels_.push_back({std::string(name), 1});
  // The id is the index of the entry just appended, which setVolume uses to find it again.
  return static_cast<ChannelId>(channels_.size() - 1);
}

void HeadlessAudio::setVolume(ChannelId channel, double volume) {
  lines_.add("volume " + formatNumber(volume));
  // An id outside the list is recorded like any other but changes no channel.
  if (channel >= 0 && static_cast<size_t>(channel) < channels_.size())
    channels_[static_cast<size_t>(channel)].volume = volume;
}

void HeadlessAds::setup(std::string_view bannerAdUnitId) {
  lines_.add("setup " + std::string(bannerAdUnitId));
}

void HeadlessAds::showBanner(BannerKind kind, HAlign h, VAlign v) {
  const char* kindName = kind == BannerKind::AdaptiveSmart ? "adaptive_smart" : "?";
  const char* hName = h == HAlign::Left ? "left" : h == HAlign::Center ? "center" : "right";
  const char* vName = v == VAlign::Top ? "top" : v == VAlign::Center ? "center" : "bottom";
  lines_.add(std::string("banner ") + kindName + " " + hName + " " + vName);
}

bool HeadlessAds::loadInterstitial(std::string_view adUnitId, bool showWhenLoaded) {
  lines_.add("interstitial " + std::string(adUnitId) + " show=" + (showWhenLoaded ? "1" : "0"));
  // The request line is written before the outcome is chosen, so refused and throwing loads show
  // up in the recording too.
  switch (failure_) {
    case InterstitialFailure::None:
      return true;
    case InterstitialFailure::Refuse:
      return false;
    case InterstitialFailure::Throw:
      throw std::runtime_error("no fill");
  }
  return false;
}

class HeadlessSaveDialogs::Dialog : public SaveDialog {
 public:
  // The dialog reads its answer from the owner and reports back to it, so the owner must outlive
  // it.
  explicit Dialog(HeadlessSaveDialogs& owner) : owner_(owner) {}

  void open(std::vector<uint8_t> bytes, std::string defaultFileName) override {
    Opened record;
    record.defaultFileName = std::move(defaultFileName);
    record.bytes = bytes.size();
    record.path = owner_.answer_.path;
    // Without a path nothing is written to disk, but the opening is still recorded with its name
    // and byte count.
    if (record.path) {
      WriteResult result = writeFileAtomically(*record.path, bytes);
      record.written = result.ok;
      record.error = std::move(result.error);
    }
    owner_.opened_.push_back(std::move(record));
  }

 private:
  HeadlessSaveDialogs& owner_;
};

std::unique_ptr<SaveDialog> HeadlessSaveDialogs::create() {
  ++created_;
  return std::make_unique<Dialog>(*this);
}

ProbeResult HeadlessHost::openPage(std::string_view url) {
  requests_.emplace_back(url);
  return probe_;
}

namespace {
// Writes a line break as a backslash and an n, so that one log entry stays one recorded line.
std::string oneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}
}  // namespace

void HeadlessLog::write(std::string_view line) {
  lines_.add("log " + oneLine(line));
}
void HeadlessLog::unhandled(std::string_view message) {
  lines_.add("error " + oneLine(message));
}

double ScriptedRandom::next() {
  // Draws answered by the fallback count as well.
  ++draws_;
  if (values_.empty()) return kFallback;
  double r = values_.front();
  values_.pop_front();
  return r;
}

void ScriptedRandom::setValues(std::vector<double> values) {
  // Values left from an earlier script are dropped; the count of draws carries on.
  values_.assign(values.begin(), values.end());
}

HeadlessJpeg::HeadlessJpeg() : real_(std::make_unique<TurboJpegEncoder>()) {}
HeadlessJpeg::~HeadlessJpeg() = default;

// The picture is recorded before the failure switch is looked at, so a failing encode can still be
// inspected. An image without usable pixels leaves its size and quality but no bytes.
std::optional<std::vector<uint8_t>> HeadlessJpeg::encode(const ImageView& image, int quality) {
  ++encoded_;
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.quality = quality;
  // A plain copy keeps the recording cheap; pixels are made straight only when a test reads them.
  if (image.pixels && image.width > 0 && image.height > 0 && image.stride >= image.width * 4) {
    // Rows are packed without the stride's padding: an image 3 pixels wide with a stride of 16
    // keeps 12 bytes a row.
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    picture.bgraPremultiplied.resize(rowBytes * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
      std::memcpy(&picture.bgraPremultiplied[rowBytes * y],
                  image.pixels + static_cast<ptrdiff_t>(y) * image.stride, rowBytes);
  }
  last_ = std::move(picture);
  if (failing_) return std::nullopt;
  return real_->encode(image, quality);
}

// The caller keeps x and y inside the picture, and the picture must hold pixels, as neither is
// checked. In a picture 3 wide, (1, 2) starts at byte (2 * 3 + 1) * 4 = 28. Bytes lie blue first,
// hence the reversed indices.
HeadlessJpeg::Picture::Pixel HeadlessJpeg::Picture::at(int x, int y) const {
  const uint8_t* p = &bgraPremultiplied[(static_cast<size_t>(y) * width + x) * 4];
  const uint8_t a = p[3];
  return {unpremultiplied(p[2], a), unpremultiplied(p[1], a), unpremultiplied(p[0], a), a};
}

// The three recorders get the same clock, so the times in their lines can be compared.
Platform::Platform() : audio(clock_), ads(clock_), log(clock_) {}

Services Platform::services() {
  // Filled by position, so the order must match Services; log appears twice, having both write and
  // unhandled.
  return Services{app, audio, ads, jpeg, saveDialogs, host, log, log, random};
}

}  // namespace dressup::platform::headless

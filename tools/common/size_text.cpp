/*
 * Splits a size at its "x" and converts both halves through one template, which the int and float
 * overloads share.
 */
#include "tools/common/size_text.h"

#include <charconv>

namespace dressup::tools {

namespace {

template <typename Number>
std::optional<Number> side(std::string_view s, Number max) {
  Number v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Written as "within" so that a NaN fails it.
  if (ec != std::errc() || end != s.data() + s.size() || !(v > 0 && v <= max)) return std::nullopt;
  return v;
}

template <typename Number>
std::optional<SizeText<Number>> parse(std::string_view text, Number max) {
  // The split is at the first "x": "5x5x5" leaves "5x5" as the height, where the number ends
  // before the text does, so side() refuses it.
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = side(text.substr(0, x), max);
  const auto h = side(text.substr(x + 1), max);
  if (!w || !h) return std::nullopt;
  return SizeText<Number>{*w, *h};
}

}  // namespace

std::optional<SizeText<int>> parseSizeText(std::string_view text, int max) {
  return parse(text, max);
}

std::optional<SizeText<float>> parseSizeText(std::string_view text, float max) {
  return parse(text, max);
}

}  // namespace dressup::tools

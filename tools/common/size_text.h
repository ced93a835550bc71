#pragma once

// Sizes on the command line, "WxH" (800x664): two decimal numbers, each above 0 and at most
// `max`, with nothing before, between or after them.

#include <optional>
#include <string_view>

namespace dressup::tools {

template <typename Number>
struct SizeText {
  Number width;
  Number height;
};

std::optional<SizeText<int>> parseSizeText(std::string_view text, int max);
// Fractions allowed (1.5x2), as in game units.
std::optional<SizeText<float>> parseSizeText(std::string_view text, float max);

}  // namespace dressup::tools

#pragma once

// Parsers for the attribute values of the SVG subset: each gives a value or a reason.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/display/geometry.h"

namespace dressup::pack {

template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string error;  // why, when value is empty
  static Parsed fail(std::string why) { return {std::nullopt, std::move(why)}; }
};

// A transform list: matrix, translate, scale, rotate (with an optional centre), skewX, skewY.
Parsed<display::Matrix> parseTransform(std::string_view text);

// #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba() (numbers or percentages, commas or the
// space-and-slash form), the CSS colour names and `transparent`.
Parsed<display::Rgba> parseColor(std::string_view text);
std::optional<display::Rgba> namedColor(std::string_view name);

// A length in user units: a plain number or one with px, pt, pc, mm, cm or in (96 per inch).
Parsed<double> parseLength(std::string_view text);

// A number, or a percentage given as a fraction ("50%" -> 0.5) when `percent` is set.
struct NumberOrPercent {
  double value = 0;
  bool percent = false;
};
Parsed<NumberOrPercent> parseNumberOrPercent(std::string_view text);

// A list of numbers separated by spaces and/or commas (points, data-color).
Parsed<std::vector<double>> parseNumberList(std::string_view text);

// The declarations of a style attribute, in order: "fill: red; stroke-width: 2".
std::vector<std::pair<std::string, std::string>> parseStyleDeclarations(std::string_view text);

std::string_view trim(std::string_view s);

}  // namespace dressup::pack

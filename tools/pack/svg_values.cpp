/*
 * Parses the text of SVG attribute values into numbers, colours, matrices and name-value pairs.
 * Apart from the style declarations, which skip what they cannot use, the public parsers return a
 * value or a message quoting the bad text, so callers test the value first. Numbers are read
 * through a Scanner, whose position afterwards shows what follows: a unit, a separator or
 * something unexpected. The parsers build on each other, with colour channels going through the
 * number-or-percent parser and a transform list being multiplied together from one matrix per
 * function.
 */
#include "tools/pack/svg_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "tools/pack/scanner.h"

namespace dressup::pack {

using display::Matrix;
using display::Rgba;

// Returns a view into the argument, valid only as long as that text is. Blank input gives an empty
// view.
std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n\f");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n\f");
  return s.substr(b, e - b + 1);
}

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative characters, hence the step through unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string inQuotes(std::string_view s) {
  return "'" + std::string(s) + "'";
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

}  // namespace

namespace {

// One transform function from its name and numbers.
Parsed<Matrix> transformFunction(std::string_view name, const std::vector<double>& args) {
  size_t n = args.size();
  auto wrongCount = [&](std::string_view expected) {
    return Parsed<Matrix>::fail("transform " + inQuotes(name) + " takes " + std::string(expected) +
                                " numbers, not " + std::to_string(n));
  };
  if (name == "matrix") {
    if (n != 6) return wrongCount("6");
    return {Matrix{args[0], args[1], args[2], args[3], args[4], args[5]}, {}};
  }
  if (name == "translate") {
    if (n != 1 && n != 2) return wrongCount("1 or 2");
    return {Matrix::translate(args[0], n == 2 ? args[1] : 0), {}};
  }
  if (name == "scale") {
    if (n != 1 && n != 2) return wrongCount("1 or 2");
    // A lone factor applies to both axes, whereas a lone translate distance leaves y unchanged.
    return {Matrix::scale(args[0], n == 2 ? args[1] : args[0]), {}};
  }
  if (name == "rotate") {
    if (n != 1 && n != 3) return wrongCount("1 or 3");
    double a = radians(args[0]);
    // The elements stand in the order of matrix(a b c d e f), where x' = ax + cy + e and y' = bx +
    // dy + f. A rotation by 90 degrees is thus {0, 1, -1, 0, 0, 0} and takes (1, 0) to (0, 1).
    Matrix r{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
    if (n == 1) return {r, {}};
    // Applied from right to left: the centre moves to the origin, the rotation happens, and the
    // centre moves back. With rotate(90 10 0), the point (11, 0) goes through (1, 0) and (0, 1) to
    // (10, 1).
    return {Matrix::translate(args[1], args[2]) * r * Matrix::translate(-args[1], -args[2]), {}};
  }
  if (name == "skewX" || name == "skewY") {
    if (n != 1) return wrongCount("1");
    double t = std::tan(radians(args[0]));
    return {name == "skewX" ? Matrix{1, 0, t, 1, 0, 0} : Matrix{1, t, 0, 1, 0, 0}, {}};
  }
  return Parsed<Matrix>::fail("unknown transform " + inQuotes(name));
}

// The numbers of a transform function, from after its '(' to past its ')'.
Parsed<std::vector<double>> transformArguments(Scanner& in, std::string_view text,
                                               std::string_view name) {
  using Result = Parsed<std::vector<double>>;
  std::vector<double> args;
  in.skipSpaces();
  while (in.peek() != ')') {
    // A separator is accepted only after a number. The extra look at ')' gives "translate(1,)" its
    // own message instead of a bad number.
    if (!args.empty() && in.skipSeparator() && in.peek() == ')')
      return Result::fail("transform " + inQuotes(name) + " ends with ','");
    auto v = in.number();
    // Running out of text also ends up here, because the loop itself only watches for ')'.
    if (!v) {
      if (in.atEnd()) return Result::fail("transform " + inQuotes(name) + " lacks its ')'");
      return Result::fail("bad number in transform " + inQuotes(name) + " at " +
                          inQuotes(text.substr(in.pos(), 12)));
    }
    args.push_back(*v);
    in.skipSpaces();
  }
  // Leaves the scanner just past the function, where parseTransform looks for the next one.
  in.advance();  // ')'
  return {std::move(args), {}};
}

}  // namespace

Parsed<Matrix> parseTransform(std::string_view text) {
  Scanner in(text);
  Matrix result;
  in.skipSpaces();
  while (!in.atEnd()) {
    size_t nameStart = in.pos();
    while (!in.atEnd() && std::isalpha(static_cast<unsigned char>(in.peek()))) in.advance();
    std::string_view name = text.substr(nameStart, in.pos() - nameStart);
    if (name.empty())
      return Parsed<Matrix>::fail("bad transform at " + inQuotes(text.substr(nameStart)));
    in.skipSpaces();
    if (in.peek() != '(')
      return Parsed<Matrix>::fail("expected '(' after " + inQuotes(name) + " in transform");
    in.advance();
    auto args = transformArguments(in, text, name);
    if (!args.value) return Parsed<Matrix>::fail(args.error);
    auto m = transformFunction(name, *args.value);
    if (!m.value) return m;
    // Multiplying on the right makes the last function act first: "translate(10) scale(2)" takes x
    // = 1 to 2 and then to 12.
    result = result * *m.value;
    in.skipSeparator();
  }
  return {result, {}};
}

namespace {

std::optional<Rgba> hexColor(std::string_view hex) {
  // The digits are checked up front because `nibble` maps any character without complaint.
  if (!std::all_of(hex.begin(), hex.end(),
                   [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  auto nibble = [](char c) {
    return static_cast<uint8_t>(std::isdigit(static_cast<unsigned char>(c))
                                    ? c - '0'
                                    : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  };
  // Alpha stays opaque unless the text has a fourth channel.
  uint8_t v[4] = {0, 0, 0, 255};
  if (hex.size() == 3 || hex.size() == 4) {
    // Multiplying by 17 doubles the digit, as 0x8 * 17 = 0x88, so #f80 gives 255, 136, 0.
    for (size_t i = 0; i < hex.size(); ++i) v[i] = static_cast<uint8_t>(nibble(hex[i]) * 17);
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (size_t i = 0; i < hex.size() / 2; ++i)
      v[i] = static_cast<uint8_t>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
  } else {
    return std::nullopt;
  }
  return Rgba{v[0], v[1], v[2], v[3]};
}

// The channels of rgb()/rgba(): split on commas, or on spaces with an optional "/ alpha".
std::optional<std::vector<std::string_view>> rgbChannels(std::string_view body) {
  std::vector<std::string_view> parts;
  bool commas = body.find(',') != std::string_view::npos;
  size_t i = 0;
  // The loop also runs at i == size, so a trailing comma yields an empty part that still counts as
  // a channel.
  while (i <= body.size()) {
    size_t j = commas ? body.find(',', i) : body.find_first_of(" \t\n/", i);
    if (j == std::string_view::npos) j = body.size();
    std::string_view part = trim(body.substr(i, j - i));
    if (!part.empty() || commas) parts.push_back(part);
    // The slash ends a channel and is kept as a part of its own, so its place can be checked: "10
    // 20 30/0.5" gives 10, 20, 30, / and 0.5.
    if (!commas && j < body.size() && body[j] == '/') parts.push_back("/");
    i = j + 1;
  }
  if (!commas) {
    // r g b [/ a]
    auto slash = std::find(parts.begin(), parts.end(), std::string_view("/"));
    if (slash != parts.end()) {
      // The slash must come after exactly three channels with one part behind it; the distance of
      // 2 includes the slash itself.
      if (slash - parts.begin() != 3 || parts.end() - slash != 2) return std::nullopt;
      parts.erase(slash);
    }
  }
  if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
  return parts;
}

// Expects lower-case text that starts with "rgb(" or "rgba(", as parseColor ensures, so it is not
// empty and has a '('.
std::optional<Rgba> rgbColor(std::string_view name) {
  if (name.back() != ')') return std::nullopt;
  std::string_view body = name.substr(name.find('(') + 1);
  body.remove_suffix(1);
  auto parts = rgbChannels(body);
  if (!parts) return std::nullopt;
  uint8_t v[4] = {0, 0, 0, 255};
  for (size_t k = 0; k < parts->size(); ++k) {
    auto p = parseNumberOrPercent((*parts)[k]);
    if (!p.value) return std::nullopt;
    double x = p.value->value;
    // Percentages arrive as fractions, so 50% of a colour channel is 127.5 and rounds to 128.
    // Alpha runs from 0 to 1 in either form and is scaled both ways.
    double scaled = k < 3 ? (p.value->percent ? x * 255 : x) : x * 255;
    // Clamping comes before the narrowing, so 300 becomes 255 instead of wrapping round.
    v[k] = static_cast<uint8_t>(std::lround(std::clamp(scaled, 0.0, 255.0)));
  }
  return Rgba{v[0], v[1], v[2], v[3]};
}

}  // namespace

Parsed<Rgba> parseColor(std::string_view text) {
  std::string_view t = trim(text);
  std::optional<Rgba> c;
  if (!t.empty()) {
    std::string name = lower(t);
    if (t[0] == '#')
      c = hexColor(t.substr(1));
    else if (name.starts_with("rgb(") || name.starts_with("rgba("))
      c = rgbColor(name);
    else
      c = namedColor(name);
  }
  if (!c) return Parsed<Rgba>::fail("bad colour " + inQuotes(t));
  return {*c, {}};
}

Parsed<double> parseLength(std::string_view text) {
  std::string_view t = trim(text);
  Scanner in(t);
  auto v = in.number();
  if (!v) return Parsed<double>::fail("bad number " + inQuotes(t));
  std::string unit = lower(t.substr(in.pos()));
  // At 96 units to the inch, 12pt is 12 * 96 / 72 = 16 units.
  static const std::pair<const char*, double> units[] = {
      {"", 1},           {"px", 1},         {"pt", 96.0 / 72}, {"pc", 16},
      {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96}};
  for (auto& [name, factor] : units)
    if (unit == name) return {*v * factor, {}};
  // There is no reference length here to take a percentage of, so it gets its own message.
  if (unit == "%") return Parsed<double>::fail("a percentage is not allowed here: " + inQuotes(t));
  return Parsed<double>::fail("bad number " + inQuotes(t));
}

Parsed<NumberOrPercent> parseNumberOrPercent(std::string_view text) {
  std::string_view t = trim(text);
  Scanner in(t);
  auto v = in.number();
  if (!v) return Parsed<NumberOrPercent>::fail("bad number " + inQuotes(t));
  std::string_view rest = t.substr(in.pos());
  if (rest.empty()) return {NumberOrPercent{*v, false}, {}};
  // The flag must travel with the fraction: as a colour channel, 1 is almost black while 100%,
  // also stored as 1, is full strength.
  if (rest == "%") return {NumberOrPercent{*v / 100, true}, {}};
  if (lower(rest) == "px") return {NumberOrPercent{*v, false}, {}};
  return Parsed<NumberOrPercent>::fail("bad number " + inQuotes(t));
}

// Blank text succeeds with an empty list, so a caller that needs a number has to check the size.
Parsed<std::vector<double>> parseNumberList(std::string_view text) {
  Scanner in(text);
  std::vector<double> out;
  in.skipSpaces();
  while (!in.atEnd()) {
    auto v = in.number();
    if (!v)
      return Parsed<std::vector<double>>::fail("bad number at " +
                                               inQuotes(text.substr(in.pos(), 12)));
    out.push_back(*v);
    if (in.skipSeparator() && in.atEnd())
      return Parsed<std::vector<double>>::fail("number list ends with ','");
  }
  return {std::move(out), {}};
}

std::vector<std::pair<std::string, std::string>> parseStyleDeclarations(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(';', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view decl = text.substr(i, j - i);
    size_t colon = decl.find(':');
    // Only the first colon splits, so a value may contain more of them. A piece without a colon is
    // dropped silently.
    if (colon != std::string_view::npos) {
      std::string_view name = trim(decl.substr(0, colon));
      std::string_view value = trim(decl.substr(colon + 1));
      // The marker is 10 characters long and is removed without a trace: "red !important" gives
      // "red".
      if (value.ends_with("!important")) value = trim(value.substr(0, value.size() - 10));
      // Names are lowered but values keep their case. Repeated names all stay in the list, in
      // order, and the caller decides which one wins.
      if (!name.empty()) out.emplace_back(lower(name), std::string(value));
    }
    i = j + 1;
  }
  return out;
}

}  // namespace dressup::pack

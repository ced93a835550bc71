#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace dressup::pack {

// Reads the number lists of SVG attribute values (path data, points, transforms): numbers may
// follow each other without a separator when the next one starts with a sign or a dot
// ("1.5.5" is 1.5 then .5, "1-2" is 1 then -2).
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  size_t pos() const { return pos_; }
  bool atEnd() const { return pos_ >= s_.size(); }
  char peek() const { return atEnd() ? '\0' : s_[pos_]; }
  void advance() { ++pos_; }

  static bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  void skipSpaces() {
    while (!atEnd() && isSpace(s_[pos_])) ++pos_;
  }
  // Spaces with at most one comma among them. True when a comma was passed.
  bool skipSeparator() {
    skipSpaces();
    if (peek() == ',') {
      ++pos_;
      skipSpaces();
      return true;
    }
    return false;
  }
  bool startsNumber() const {
    char c = peek();
    if (isDigit(c) || c == '.') return true;
    if (c == '+' || c == '-') {
      char n = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
      return isDigit(n) || n == '.';
    }
    return false;
  }

  // A number at the current position (no spaces skipped); nullopt leaves the position alone.
  std::optional<double> number() {
    size_t p = pos_;
    size_t begin = p;
    if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
    size_t digits = 0;
    while (p < s_.size() && isDigit(s_[p])) ++p, ++digits;
    if (p < s_.size() && s_[p] == '.') {
      ++p;
      while (p < s_.size() && isDigit(s_[p])) ++p, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (p < s_.size() && (s_[p] == 'e' || s_[p] == 'E')) {
      size_t q = p + 1;
      if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
      if (q < s_.size() && isDigit(s_[q])) {
        while (q < s_.size() && isDigit(s_[q])) ++q;
        p = q;
      }
    }
    // from_chars takes no leading '+'.
    size_t from = s_[begin] == '+' ? begin + 1 : begin;
    double value = 0;
    auto [end, ec] = std::from_chars(s_.data() + from, s_.data() + p, value);
    if (ec != std::errc() || end != s_.data() + p) return std::nullopt;
    pos_ = p;
    return value;
  }

  // An arc flag: a single 0 or 1, which needs no separator after it.
  std::optional<bool> flag() {
    char c = peek();
    if (c != '0' && c != '1') return std::nullopt;
    ++pos_;
    return c == '1';
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace dressup::pack

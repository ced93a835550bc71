/*
 * Reads a contract text, one statement per line, into a Contract, or reports why it cannot.
 * parseContract cuts the text into lines and feeds them in order to a Parser, because a child line
 * joins the classes opened by the class line before it. A line loses its comment, is split into
 * words, has its ranges found and its expanded size checked, and is then expanded into copies that
 * are each read as a statement. An error withholds the result but does not stop the reading, so
 * one run can report several mistakes; passing the expansion bounds does stop it.
 */
#include "engine/content/contract.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace dressup::content {
namespace {

using display::Library;
using display::SymbolIndex;

constexpr int kMaxRange = 10'000;  // names one range may expand to
// What the whole contract may expand to: a child line joins every class of its block, so ranges
// on both multiply. The game's own contract expands to under 400 rules and 10 KB.
constexpr long kMaxRules = 20'000;
constexpr long kMaxExpandedBytes = 4L << 20;

// The words are views into `text`, so they last no longer than it does. Blanks at either end yield
// no empty word.
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// A positive decimal number and nothing else.
std::optional<int> parseCount(std::string_view text) {
  int value = 0;
  // from_chars takes no leading blank or plus sign and reports overflow through ec; the end test
  // refuses trailing characters such as the x in "3x".
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// One range as offsets into its word, so it is of use only together with the word it was found in.
struct Range {
  size_t begin = 0, end = 0;  // the braces and what they hold
  long from = 0, to = 0;
  size_t width = 0;  // zero padding; 0 for none
};

// Finds every `{A..B}` in a word; an error text when one is malformed.
std::optional<std::string> findRanges(std::string_view word, std::vector<Range>& ranges) {
  for (size_t open = word.find('{'); open != std::string_view::npos; open = word.find('{', open)) {
    const size_t close = word.find('}', open);
    if (close == std::string_view::npos) return "'" + std::string(word) + "': '{' without '}'";
    const std::string_view inside = word.substr(open + 1, close - open - 1);
    const size_t dots = inside.find("..");
    if (dots == std::string_view::npos) {
      return "'" + std::string(word) + "': a range reads {FROM..TO}";
    }
    const std::string_view a = inside.substr(0, dots), b = inside.substr(dots + 2);
    Range range{open, close + 1};
    auto number = [](std::string_view s, long& out) {
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
      return !s.empty() && ec == std::errc() && end == s.data() + s.size() && out >= 0;
    };
    if (!number(a, range.from) || !number(b, range.to)) {
      return "'" + std::string(word) + "': a range reads {FROM..TO} with whole numbers";
    }
    if (range.from > range.to) {
      return "'" + std::string(word) + "': the range runs backwards";
    }
    // Both ends are known to be non-negative and in order here, so the difference cannot overflow.
    // {1..10000} has a difference of 9999 and passes; {0..10000} would hold 10001 names and is
    // refused.
    if (range.to - range.from >= kMaxRange) {
      return "'" + std::string(word) + "': the range holds more than " + std::to_string(kMaxRange) +
             " names";
    }
    // A leading zero on either end asks for padding to the longer end: {08..11} gives 08, 09, 10,
    // 11. A lone 0 is a plain number, so {0..10} is not padded.
    auto padded = [](std::string_view s) { return s.size() > 1 && s[0] == '0'; };
    if (padded(a) || padded(b)) range.width = std::max(a.size(), b.size());
    ranges.push_back(range);
    // The search goes on from the closing brace, which leaves the ranges in left-to-right order;
    // expand relies on that.
    open = close;
  }
  if (word.find('}') != std::string_view::npos && ranges.empty()) {
    return "'" + std::string(word) + "': '}' without '{'";
  }
  return std::nullopt;
}

// Copies the text between the ranges and puts number from + offset in place of each one. For
// "tops{08..11}_bt", offset 0 gives "tops08_bt" and offset 2 gives "tops10_bt". The offset must be
// below the length of the ranges.
std::string expand(std::string_view word, const std::vector<Range>& ranges, long offset) {
  std::string out;
  size_t pos = 0;
  for (const Range& r : ranges) {
    out.append(word.substr(pos, r.begin - pos));
    std::string number = std::to_string(r.from + offset);
    if (number.size() < r.width) number.insert(0, r.width - number.size(), '0');
    out += number;
    pos = r.end;
  }
  out.append(word.substr(pos));
  return out;
}

// The ranges of one contract line and how many lines they expand it to: every range on the line
// runs together.
std::optional<std::string> findLineRanges(const std::vector<std::string_view>& words,
                                          std::vector<std::vector<Range>>& ranges, long& count) {
  ranges.assign(words.size(), {});
  // -1 marks that no range has been seen yet, so the first one sets the length that the others
  // must match. A line without ranges ends up with a count of 1 and passes through expansion as a
  // single copy.
  count = -1;
  for (size_t w = 0; w < words.size(); ++w) {
    if (auto error = findRanges(words[w], ranges[w])) return error;
    for (const Range& r : ranges[w]) {
      const long n = r.to - r.from + 1;
      if (count >= 0 && n != count) {
        return "the ranges on one line run together and must be of one length (" +
               std::to_string(count) + " and " + std::to_string(n) + ")";
      }
      count = n;
    }
  }
  if (count < 0) count = 1;
  return std::nullopt;
}

// Ranges advance in step rather than in combination: "child a{1..2} class=b{3..4}" becomes a1 with
// b3 and a2 with b4, two lines and not four. ranges[w] must belong to words[w].
void expandLine(const std::vector<std::string_view>& words,
                const std::vector<std::vector<Range>>& ranges, long count,
                std::vector<std::vector<std::string>>& lines) {
  for (long i = 0; i < count; ++i) {
    std::vector<std::string> line;
    for (size_t w = 0; w < words.size(); ++w) line.push_back(expand(words[w], ranges[w], i));
    lines.push_back(std::move(line));
  }
}

struct Attributes {
  std::optional<int> in, empty;
  std::optional<std::string> className;
  std::optional<StateCountRule> states;
  bool button = false;
};

// Starts at the third word, after the keyword and the name. Attributes may come in any order.
// Those that need a child line fall through to the unknown attribute error on a class line, as
// does a key with nothing after its equals sign.
std::optional<std::string> parseAttributes(const std::vector<std::string>& words, bool child,
                                           Attributes& out) {
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    auto value = [&](std::string_view key) -> std::optional<std::string_view> {
      if (word.size() > key.size() && word.compare(0, key.size(), key) == 0) {
        return std::string_view(word).substr(key.size());
      }
      return std::nullopt;
    };
    auto count = [&](std::string_view key, std::string_view text,
                     std::optional<int>& slot) -> std::optional<std::string> {
      // A filled slot doubles as the mark that the attribute was already given.
      if (slot) return std::string(key) + " is given twice";
      slot = parseCount(text);
      if (!slot) return "'" + word + "': " + std::string(key) + " needs a number of at least 1";
      return std::nullopt;
    };
    if (word == "button") {
      if (out.button) return std::string("button is given twice");
      out.button = true;
    } else if (auto v = value("states>="); v || (v = value("states="))) {
      if (out.states) return std::string("the state count is given twice");
      std::optional<int> n;
      if (auto error = count("states", *v, n)) return error;
      // Index 6 is the character right after "states": '>' in "states>=3", '=' in "states=3".
      out.states = StateCountRule{*n, word[6] == '>'};
    } else if (auto v = value("in="); v && child) {
      if (auto error = count("in=", *v, out.in)) return error;
    } else if (auto v = value("empty="); v && child) {
      if (auto error = count("empty=", *v, out.empty)) return error;
    } else if (auto v = value("class="); v && child) {
      if (out.className) return std::string("class= is given twice");
      out.className = std::string(*v);
    } else {
      return "unknown attribute '" + word + "' on a " + (child ? "child" : "class") + " line";
    }
  }
  // Checked after the loop so that the clash is found whichever of the two comes first.
  if (out.button && out.states) return std::string("a button has no states; drop states=");
  return std::nullopt;
}

// "eyes/eye01" becomes two segments. A leading, trailing or doubled slash leaves an empty segment
// and is refused; `path` may then already hold the segments before it.
std::optional<std::string> splitPath(const std::string& text, std::vector<std::string>& path) {
  size_t start = 0;
  for (;;) {
    const size_t slash = text.find('/', start);
    std::string segment = text.substr(start, slash == std::string::npos ? slash : slash - start);
    if (segment.empty()) return "'" + text + "': a path has an empty name";
    path.push_back(std::move(segment));
    if (slash == std::string::npos) return std::nullopt;
    start = slash + 1;
  }
}

// Holds the state that runs from line to line: the contract so far, the open class block and the
// running expansion totals. Lines must be fed in file order, and finish called once at the end,
// since it moves the contract out.
class Parser {
 public:
  Parser(std::string fileName, std::vector<std::string>& errors) : errors_(errors) {
    contract_.fileName = std::move(fileName);
  }

  void line(int number, std::string_view text) {
    if (const size_t hash = text.find('#'); hash != std::string_view::npos) {
      text = text.substr(0, hash);
    }
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (tooLarge_) return;
    const std::vector<std::string_view> words = splitWords(text);
    if (words.empty()) return;
    std::vector<std::vector<Range>> ranges;
    long count = 0;
    if (auto error = findLineRanges(words, ranges, count)) return fail(number, *error);
    const std::string_view keyword = words[0];
    if (keyword == "class") {
      // Both are set before the attributes are read. If one of those is wrong, the child lines
      // below neither join the previous block nor draw errors of their own for lacking a class.
      open_.clear();
      inBlock_ = true;
    } else if (keyword != "child" && keyword != "root" && keyword != "sound" &&
               keyword != "bytes") {
      return fail(number, "unknown statement '" + std::string(keyword) +
                              "' (root, sound, bytes, class or child)");
    }
    // Has to come before expandLine: the totals are worked out from the counts alone, before any
    // copy is built.
    if (!withinBounds(number, keyword, count, static_cast<long>(text.size()))) return;
    std::vector<std::vector<std::string>> lines;
    expandLine(words, ranges, count, lines);
    for (const auto& expanded : lines) {
      // Stops at the first bad copy, so a mistake on a line with a long range is reported once and
      // not for each name.
      if (!statement(number, expanded)) return;
    }
  }

  std::optional<Contract> finish() {
    if (failed_) return std::nullopt;
    return std::move(contract_);
  }

 private:
  void fail(int line, const std::string& what) {
    errors_.push_back(contract_.at(line) + what);
    failed_ = true;
  }

  // Counts what the line adds once expanded; past the bounds the line is refused and the rest of
  // the text is not read, so no input can make the parser hold more than the bounds.
  bool withinBounds(int number, std::string_view keyword, long count, long lineBytes) {
    // With 12 classes open, a child line with {1..30} counts as 360 rules. After a class line that
    // failed no block is open, and the line still counts as if there were one.
    const long copies =
        keyword == "child" ? count * std::max<long>(1, static_cast<long>(open_.size())) : count;
    rules_ += copies;
    expandedBytes_ += copies * lineBytes;
    std::string what;
    if (rules_ > kMaxRules) {
      what = "the contract expands past " + std::to_string(kMaxRules) + " rules";
    } else if (expandedBytes_ > kMaxExpandedBytes) {
      what = "the contract expands past " + std::to_string(kMaxExpandedBytes >> 20) + " MiB";
    } else {
      return true;
    }
    if (keyword == "child" && open_.size() > 1) {
      what += " (" + std::to_string(count) + " lines in each of " + std::to_string(open_.size()) +
              " classes)";
    } else if (count > 1) {
      what += " (" + std::to_string(count) + " lines)";
    }
    fail(number, what + "; it is not read further");
    // Makes line() return early from here on, so this is the last error reported.
    tooLarge_ = true;
    return false;
  }

  bool statement(int number, const std::vector<std::string>& words) {
    const std::string& keyword = words[0];
    if (words.size() < 2) {
      fail(number, keyword + " needs a name");
      return false;
    }
    if (keyword == "root" || keyword == "sound" || keyword == "bytes") {
      if (words.size() > 2) {
        fail(number, keyword + " takes one name");
        return false;
      }
      if (keyword == "sound") {
        contract_.sounds.push_back({number, words[1]});
      } else if (keyword == "bytes") {
        contract_.bytes.push_back({number, words[1]});
      } else if (contract_.root) {
        fail(number, "the root is already given on line " + std::to_string(contract_.root->line));
        return false;
      } else {
        contract_.root = ContractName{number, words[1]};
      }
      return true;
    }
    const bool child = keyword == "child";
    Attributes attributes;
    if (auto error = parseAttributes(words, child, attributes)) {
      fail(number, *error);
      return false;
    }
    if (!child) {
      // An index and not a pointer, since classes may reallocate as it grows. A class line with a
      // range comes through here once per name and leaves all of them open together.
      open_.push_back(contract_.classes.size());
      contract_.classes.push_back({number, words[1], attributes.states, attributes.button, {}});
      return true;
    }
    if (!inBlock_) {
      fail(number, "a child line belongs below a class line");
      return false;
    }
    ContractChild rule;
    rule.line = number;
    if (auto error = splitPath(words[1], rule.path)) {
      fail(number, *error);
      return false;
    }
    rule.inState = attributes.in.value_or(1);
    rule.className = attributes.className.value_or("");
    rule.states = attributes.states;
    rule.button = attributes.button;
    // 0 stands for no empty= given; it cannot clash with a written value, because parseCount
    // refuses numbers below 1.
    rule.emptyState = attributes.empty.value_or(0);
    // Each open class gets its own copy of the rule.
    for (size_t index : open_) contract_.classes[index].children.push_back(rule);
    return true;
  }

  std::vector<std::string>& errors_;
  Contract contract_;
  std::vector<size_t> open_;  // the blocks that child lines join: one class line, expanded
  bool inBlock_ = false;      // a class line came before (even one with an error)
  bool failed_ = false;
  bool tooLarge_ = false;
  long rules_ = 0;          // class and child rules once expanded
  long expandedBytes_ = 0;  // the text they are expanded from, counted once per rule
};

}  // namespace

std::string Contract::at(int line) const {
  return fileName + ":" + std::to_string(line) + ": ";
}

std::optional<Contract> parseContract(std::string_view text, std::string fileName,
                                      std::vector<std::string>& errors) {
  Parser parser(std::move(fileName), errors);
  int number = 0;
  while (!text.empty() || number == 0) {
    ++number;
    const size_t end = text.find('\n');
    parser.line(number, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parser.finish();
}

}  // namespace dressup::content

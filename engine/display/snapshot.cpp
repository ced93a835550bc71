// A stage's mutable state as text, and putting it back.
//
// One line per view built from a package, parents before children:
//   v KEY STATE FLAGS INDEX xx yx xy yy x0 y0 rm gm bm am ro go bo ao
// then, for a behaviour that keeps state of its own, `k TEXT`. KEY is the view's path from the
// root: segments NAME:SYMBOL:N (SYMBOL is `c` for a code-made container, N counts the siblings
// before it with the same name and symbol), joined by `/`. Names and kept text are escaped
// (%XX) so that a token never holds a space, a slash, a colon or a line break.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/stage.h"
#include "engine/display/stage_impl.h"

namespace dressup::display {

using detail::View;

namespace {

constexpr std::string_view kHeader = "dressup-stage 1";
// Each round shows the saved states and sets the saved properties; another round follows only
// when a script of the first moved a view that was already put back.
constexpr int kMaxRounds = 3;

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || c == '.' || c == '@';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex(text[i + 1]), low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

void appendNumber(std::string& out, double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %.17g", value);
  out += buffer;
}

std::optional<double> number(std::string_view token) {
  if (token.empty() || token.size() > 40) return std::nullopt;
  std::string text(token);
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> integer(std::string_view token) {
  std::optional<double> value = number(token);
  if (!value || *value != std::floor(*value) || *value < -1e9 || *value > 1e9) return std::nullopt;
  return static_cast<int>(*value);
}

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

struct Segment {
  std::string name;
  std::optional<SymbolIndex> symbol;  // none: a code-made container
  int occurrence = 0;
};

struct Entry {
  std::vector<Segment> key;
  int state = 0;
  bool playing = false, visible = true, codeVisible = false, codeMatrix = false, codeColor = false,
       pointerTarget = true, childrenPointerTargets = true, handCursor = false;
  int index = 0;
  Matrix matrix;
  ColorTransform color;
  std::optional<std::string> kept;
};

std::optional<std::vector<Segment>> parseKey(std::string_view key) {
  std::vector<Segment> out;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    std::string_view part = key.substr(start, end - start);
    size_t a = part.find(':');
    size_t b = a == std::string_view::npos ? a : part.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    Segment s;
    std::optional<std::string> name = unescaped(part.substr(0, a));
    std::string_view symbol = part.substr(a + 1, b - a - 1);
    std::optional<int> occurrence = integer(part.substr(b + 1));
    if (!name || !occurrence || *occurrence < 0) return std::nullopt;
    s.name = *name;
    s.occurrence = *occurrence;
    if (symbol != "c") {
      std::optional<int> index = integer(symbol);
      if (!index || *index < 0) return std::nullopt;
      s.symbol = static_cast<SymbolIndex>(*index);
    }
    out.push_back(std::move(s));
    start = end + 1;
  }
  return out;
}

bool sameKind(const View& v, const Segment& s) {
  if (v.name != s.name) return false;
  if (!s.symbol) return v.symbol == nullptr;
  return v.symbol != nullptr && v.symbolIndex == *s.symbol;
}

}  // namespace

std::string Stage::snapshot() const {
  const Impl& s = *impl_;
  std::string out(kHeader);
  out += '\n';
  // Pre-order, each view with the key of its parent.
  struct Pending {
    ViewId id;
    std::string key;
  };
  std::vector<Pending> pending;
  auto pushChildren = [&](const View& parent, const std::string& parentKey) {
    std::vector<Pending> children;
    for (size_t i = 0; i < parent.children.size(); ++i) {
      const View& c = *s.get(parent.children[i]);
      int occurrence = 0;
      for (size_t j = 0; j < i; ++j) {
        const View& before = *s.get(parent.children[j]);
        if (before.name == c.name && (before.symbol == nullptr) == (c.symbol == nullptr) &&
            (!c.symbol || before.symbolIndex == c.symbolIndex))
          ++occurrence;
      }
      std::string segment = escaped(c.name) + ':' +
                            (c.symbol ? std::to_string(c.symbolIndex) : std::string("c")) + ':' +
                            std::to_string(occurrence);
      children.push_back(
          {parent.children[i], parentKey.empty() ? segment : parentKey + '/' + segment});
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  };
  pushChildren(*s.get(s.root), {});
  while (!pending.empty()) {
    Pending p = std::move(pending.back());
    pending.pop_back();
    const View& v = *s.get(p.id);
    if (v.symbol) {
      const View& parent = *s.get(v.parent);
      int index = 0;
      while (!(parent.children[static_cast<size_t>(index)] == p.id)) ++index;
      std::string flags;
      for (bool f : {v.playing, v.visible, v.codeVisible, v.codeMatrix, v.codeColor,
                     v.pointerTarget, v.childrenPointerTargets, v.handCursor})
        flags += f ? '1' : '0';
      out +=
          "v " + p.key + ' ' + std::to_string(v.state) + ' ' + flags + ' ' + std::to_string(index);
      const Matrix& m = v.matrix;
      for (double x : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) appendNumber(out, x);
      const ColorTransform& c = v.color;
      for (double x : {c.rm, c.gm, c.bm, c.am, c.ro, c.go, c.bo, c.ao}) appendNumber(out, x);
      out += '\n';
      if (v.behaviour) {
        std::string kept = v.behaviour->keptState();
        if (!kept.empty()) out += "k " + escaped(kept) + '\n';
      }
    }
    pushChildren(v, p.key);
  }
  return out;
}

namespace {

// One `v` line's tokens as an entry; nothing, and why, when it does not parse.
std::optional<Entry> viewEntry(const std::vector<std::string_view>& t, std::string& why) {
  Entry e;
  std::optional<std::vector<Segment>> key = parseKey(t[1]);
  std::optional<int> state = integer(t[2]), index = integer(t[4]);
  if (!key || !state || *state < 0 || !index || *index < 0 || t[3].size() != 8 ||
      t[3].find_first_not_of("01") != std::string_view::npos) {
    why = "a view line that does not parse";
    return std::nullopt;
  }
  e.key = std::move(*key);
  e.state = *state;
  e.index = *index;
  // In the order that snapshot() writes them.
  bool* flags[] = {&e.playing,
                   &e.visible,
                   &e.codeVisible,
                   &e.codeMatrix,
                   &e.codeColor,
                   &e.pointerTarget,
                   &e.childrenPointerTargets,
                   &e.handCursor};
  for (size_t i = 0; i < 8; ++i) *flags[i] = t[3][i] == '1';
  double values[14];
  for (size_t i = 0; i < 14; ++i) {
    std::optional<double> value = number(t[5 + i]);
    if (!value) {
      why = "a number that does not parse";
      return std::nullopt;
    }
    values[i] = *value;
  }
  e.matrix = {values[0], values[1], values[2], values[3], values[4], values[5]};
  e.color = {values[6],  values[7],  values[8],  values[9],
             values[10], values[11], values[12], values[13]};
  return e;
}

// The whole text, read before anything changes; on a fault, `error` names its line.
std::vector<Entry> readEntries(std::string_view text, std::string& error) {
  std::vector<Entry> entries;
  size_t lineNumber = 0;
  bool headerSeen = false;
  auto fail = [&](std::string why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::vector<Entry>{};
  };
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (!headerSeen) {
      if (line != kHeader) return fail("not a stage snapshot of this kind");
      headerSeen = true;
      continue;
    }
    std::vector<std::string_view> t = tokens(line);
    if (t.empty()) continue;
    if (t[0] == "k") {
      if (t.size() != 2 || entries.empty() || entries.back().kept)
        return fail("a stray kept state");
      std::optional<std::string> kept = unescaped(t[1]);
      if (!kept) return fail("a kept state that does not unescape");
      entries.back().kept = std::move(*kept);
      continue;
    }
    if (t[0] != "v" || t.size() != 19) return fail("not a view line");
    std::string why;
    std::optional<Entry> e = viewEntry(t, why);
    if (!e) return fail(why);
    entries.push_back(std::move(*e));
  }
  if (!headerSeen) error = "empty";
  return entries;
}

// The functions below take the stage's inner state, `s` (private to Stage, so deduced).

// The view at a saved key, or none.
ViewId viewAt(auto& s, const std::vector<Segment>& key) {
  ViewId at = s.root;
  for (const Segment& segment : key) {
    const View* v = s.get(at);
    ViewId next;
    int seen = 0;
    for (ViewId c : v->children) {
      if (!sameKind(*s.get(c), segment)) continue;
      if (seen++ == segment.occurrence) {
        next = c;
        break;
      }
    }
    if (!next) return {};
    at = next;
  }
  return at;
}

// Shows the saved states, parents before children (a state makes the children it places),
// then sets everything else as saved without running a script. False when a script moved a
// view that was already put back, so that another round is needed.
bool restoreRound(auto& s, const std::vector<Entry>& entries, std::vector<ViewId>& found) {
  for (size_t i = 0; i < entries.size(); ++i) {
    found[i] = viewAt(s, entries[i].key);
    View* v = s.get(found[i]);
    if (!v || v->button || entries[i].state < 1 || entries[i].state > v->stateCount()) continue;
    // Checked above: the view is there and the state in range.
    if (v->state != entries[i].state) (void)s.moveToState(found[i], entries[i].state, true);
  }
  bool settled = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    found[i] = viewAt(s, entries[i].key);
    View* v = s.get(found[i]);
    if (!v) continue;
    const Entry& e = entries[i];
    if (!v->button) {
      s.setPlaying(*v, e.playing);
      if (e.state >= 1 && e.state <= v->stateCount() && v->state != e.state) settled = false;
    }
    v->visible = e.visible;
    v->codeVisible = e.codeVisible;
    v->matrix = e.matrix;
    v->codeMatrix = e.codeMatrix;
    v->color = e.color;
    v->codeColor = e.codeColor;
    v->pointerTarget = e.pointerTarget;
    v->childrenPointerTargets = e.childrenPointerTargets;
    v->handCursor = e.handCursor;
  }
  s.touch(s.root, ViewChange::Tree);  // every saved view may have changed
  return settled;
}

// Stacking: each parent's saved children in the order of their saved places.
void restack(auto& s, const std::vector<Entry>& entries, const std::vector<ViewId>& found) {
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return entries[a].index < entries[b].index; });
  for (size_t i : order) {
    View* v = s.get(found[i]);
    View* parent = v ? s.get(v->parent) : nullptr;
    if (!parent) continue;
    auto& siblings = parent->children;
    size_t to = static_cast<size_t>(entries[i].index);
    if (to >= siblings.size()) continue;
    auto from = std::find(siblings.begin(), siblings.end(), found[i]);
    size_t at = static_cast<size_t>(from - siblings.begin());
    if (at < to) {
      std::rotate(from, from + 1, siblings.begin() + static_cast<long>(to) + 1);
    } else if (at > to) {
      std::rotate(siblings.begin() + static_cast<long>(to), from, from + 1);
    }
  }
}

}  // namespace

Stage::Restored Stage::restore(std::string_view text) {
  Restored result;
  std::vector<Entry> entries = readEntries(text, result.error);
  if (!result.error.empty()) return result;

  Impl& s = *impl_;
  std::vector<ViewId> found(entries.size());
  for (int round = 0; round < kMaxRounds; ++round)
    if (restoreRound(s, entries, found)) break;
  restack(s, entries, found);
  for (size_t i = 0; i < entries.size(); ++i) {
    View* v = s.get(found[i]);
    if (!v) {
      ++result.missing;
      continue;
    }
    ++result.views;
    if (entries[i].kept && v->behaviour) {
      Behaviour* behaviour = v->behaviour.get();
      const std::string& kept = *entries[i].kept;
      s.runUserCode([&] { behaviour->restoreKept(kept); });
    }
  }
  if (result.missing > 0)
    s.report("restore: " + std::to_string(result.missing) +
             " views of the snapshot are not on this stage");
  s.touch(s.root, ViewChange::Tree);
  return result;
}

}  // namespace dressup::display

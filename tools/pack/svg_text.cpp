/*
 * Turns a text element and its tspans into outlines in three passes over one list of segments. The
 * element tree is first flattened into runs of characters with their own style and offsets, white
 * space is then collapsed across the borders of those runs, and a moving pen finally sets them one
 * after another. The order matters: the collapse needs the runs in document order, and the pen
 * must only advance over characters that remain. The finished paths go to the shape emitter
 * together with one box around the whole text.
 */
#include "tools/pack/svg_text.h"

#include <string>
#include <vector>

#include "tools/pack/path_data.h"
#include "tools/pack/svg_values.h"

namespace dressup::pack::svg {

using display::Matrix;
using display::Path;
using display::Point;
using display::Rect;

namespace {

constexpr size_t kMaxTextCharacters = 10'000;  // per <text>; the art's longest is a few dozen

struct TextSegment {
  std::string text;
  Style style;
  std::optional<double> x, y;
  double dx = 0, dy = 0;
  pugi::xml_node node;
};

// A missing attribute and an empty list both give nullopt, meaning the pen decides. The lines
// after each fail() use the value, so they rely on fail() not returning.
std::optional<double> textPosition(const Document& d, pugi::xml_node n, const char* attr) {
  pugi::xml_attribute a = n.attribute(attr);
  if (!a) return std::nullopt;
  auto v = parseNumberList(a.value());
  if (!v.value) fail(d.at(n), std::string(attr) + ": " + v.error);
  if (v.value->size() > 1)
    fail(d.at(n), std::string(attr) + ": per-character positions are not supported");
  if (v.value->empty()) return std::nullopt;
  return (*v.value)[0];
}

// Appends in document order. The element's own position waits in `head` for the first segment made
// below it, direct or nested; later segments follow the pen.
void collectText(const Document& d, pugi::xml_node n, const Style& style,
                 std::vector<TextSegment>& out) {
  TextSegment head;
  head.style = style;
  head.node = n;
  head.x = textPosition(d, n, "x");
  head.y = textPosition(d, n, "y");
  head.dx = textPosition(d, n, "dx").value_or(0);
  head.dy = textPosition(d, n, "dy").value_or(0);
  bool headUsed = false;
  auto take = [&](TextSegment seg) {
    if (!headUsed) {
      seg.x = head.x;
      seg.y = head.y;
      seg.dx += head.dx;
      seg.dy += head.dy;
      headUsed = true;
    }
    out.push_back(std::move(seg));
  };
  for (pugi::xml_node c : n.children()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      TextSegment seg;
      seg.text = c.value();
      seg.style = style;
      seg.node = n;
      take(std::move(seg));
    } else if (c.type() == pugi::node_element) {
      std::string_view name = localName(c);
      if (isMetadata(name)) continue;
      if (name != "tspan") fail(d.at(c), "<" + std::string(name) + "> is not supported in <text>");
      if (c.attribute("transform")) fail(d.at(c), "a <tspan> cannot have a transform");
      bool none = false;
      Style s = computeStyle(d, c, style, none);
      // A hidden tspan adds no segment, so the pending position stays for the next drawn one.
      if (none) continue;
      size_t first = out.size();
      collectText(d, c, s, out);
      if (!headUsed && out.size() > first) {
        // The parent's position applies to its first character, wherever it is.
        if (!out[first].x) out[first].x = head.x;
        if (!out[first].y) out[first].y = head.y;
        // Offsets add up where an inner x or y overrides the outer one: an outer dx of 2 and an
        // inner dx of 3 move the first character by 5.
        out[first].dx += head.dx;
        out[first].dy += head.dy;
        headUsed = true;
      }
    }
  }
  // An element without characters still moves the pen if it has an absolute position, so an empty
  // segment carries that on.
  if (!headUsed && (head.x || head.y)) {
    head.text.clear();
    out.push_back(std::move(head));
  }
}

// Browser white space: line ends and tabs are spaces, runs of spaces one space, none at the
// ends of the text. xml:space="preserve" keeps every space.
void collapseSpaces(std::vector<TextSegment>& segments) {
  bool lastSpace = true;  // strips the leading spaces
  // `lastSpace` carries over between segments: "a " followed by " b" becomes "a " and "b", with
  // one space between them.
  for (TextSegment& seg : segments) {
    std::string out;
    for (char c : seg.text) {
      bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
      if (seg.style.preserveSpace) {
        out.push_back(space ? ' ' : c);
        lastSpace = false;
        continue;
      }
      if (space) {
        if (!lastSpace) out.push_back(' ');
        lastSpace = true;
      } else {
        out.push_back(c);
        lastSpace = false;
      }
    }
    // A segment emptied here stays in the list, since it may carry the position for what follows.
    seg.text = std::move(out);
  }
  // The final space may sit behind segments that are already empty, so the walk goes back until
  // one keeps a character or preserves its spaces.
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (it->style.preserveSpace) break;
    while (!it->text.empty() && it->text.back() == ' ') it->text.pop_back();
    if (!it->text.empty()) break;
  }
}

// The segments set in their fonts, each chunk (a run from an absolute x or y) shifted by its
// text-anchor.
struct Laid {
  Path path;
  // Points into the caller's segment list, which must neither grow nor go away while this is in
  // use.
  const TextSegment* segment;
};

// Sets every run from the pen rightwards at first, and moves a chunk for its anchor only once its
// full width is known.
std::vector<Laid> layOut(const Document& d, FontSet& fonts,
                         const std::vector<TextSegment>& segments, Anchor anchor) {
  std::vector<Laid> laid;
  double penX = 0, penY = 0;
  size_t chunkStart = 0;
  double chunkX = 0;
  Anchor chunkAnchor = anchor;
  auto endChunk = [&] {
    // With a chunk start of 100 and an advance of 40, Middle shifts by -20, so the text runs from
    // 80 to 120.
    double width = penX - chunkX;
    double shift = chunkAnchor == Anchor::Middle ? -width / 2
                   : chunkAnchor == Anchor::End  ? -width
                                                 : 0;
    if (shift != 0)
      for (size_t i = chunkStart; i < laid.size(); ++i)
        for (Point& p : laid[i].path.points) p.x += shift;
  };
  bool first = true;
  for (const TextSegment& seg : segments) {
    if (first || seg.x || seg.y) {
      // The old chunk must be closed before the pen jumps, because its width is read from the pen.
      if (!first) endChunk();
      if (seg.x) penX = *seg.x;
      if (seg.y) penY = *seg.y;
      chunkStart = laid.size();
      // The leading dx is left out of the width, so it moves the anchored text as a whole.
      chunkX = penX + seg.dx;
      chunkAnchor = seg.style.anchor;
      first = false;
    }
    penX += seg.dx;
    penY += seg.dy;
    if (seg.text.empty()) continue;
    std::vector<std::string> families = seg.style.fontFamilies;
    auto run = fonts.layout(seg.text, families, seg.style.fontWeight, seg.style.fontSize);
    if (!run.value) fail(d.at(seg.node), "<text>: " + run.error);
    Path path = std::move(run.value->path);
    // Runs come with their pen at the origin, so they are moved to the pen before it advances.
    for (Point& p : path.points) p = {p.x + penX, p.y + penY};
    penX += run.value->advance;
    laid.push_back({std::move(path), &seg});
  }
  if (!first) endChunk();
  return laid;
}

}  // namespace

// Only references are kept, so both objects must outlive this one.
TextLayout::TextLayout(FontSet& fonts, Shapes& shapes) : fonts_(fonts), shapes_(shapes) {}

void TextLayout::convert(const Document& d, pugi::xml_node n, const Style& style, const Matrix& ctm,
                         StateItems& out) {
  std::vector<TextSegment> segments;
  collectText(d, n, style, segments);
  collapseSpaces(segments);
  // Counts the bytes left after the collapse, so a letter that takes two bytes in UTF-8 counts as
  // two.
  size_t characters = 0;
  for (const TextSegment& seg : segments) characters += seg.text.size();
  if (characters > kMaxTextCharacters) {
    fail(d.at(n), "the text has " + std::to_string(characters) +
                      " characters, more than the limit of " + std::to_string(kMaxTextCharacters));
  }

  std::vector<Laid> laid = layOut(d, fonts_, segments, style.anchor);

  // The box must be complete before the second loop, which moves the paths away and hands the same
  // box to each run.
  std::optional<Rect> box;
  for (const Laid& l : laid) box = display::unite(box, pathBounds(l.path));
  for (Laid& l : laid) {
    if (l.path.verbs.empty()) continue;
    shapes_.emit(d, l.segment->node, std::move(l.path), box, l.segment->style, ctm, true, out,
                 display::FillRule::NonZero);
  }
}

}  // namespace dressup::pack::svg

/*
 * Loads SVG sources into Documents, indexes their symbol and gradient ids, and supplies the error
 * places, range tests and point count used on the art. Definitions::load cleans the line ends,
 * notes where lines start, lets pugixml parse the text in place, then reads the viewport and
 * registers the ids; the order matters, because parsing changes the text. Each Document sits
 * behind a unique_ptr, so the nodes and Document pointers kept in the index hold while more
 * sources are loaded. Errors are thrown as PackError.
 */
#include "tools/pack/svg_document.h"

#include <algorithm>
#include <cmath>

#include "engine/content/limits.h"
#include "tools/pack/svg_values.h"

namespace dressup::pack::svg {

namespace {

constexpr int kMaxNesting = 256;
constexpr uint64_t kMaxHeldPoints = content::kMaxTotalPoints;

}  // namespace

int Document::lineAt(size_t offset) const {
  return static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) -
                          lineStarts.begin());
}

SourceLoc Document::at(pugi::xml_node n) const {
  ptrdiff_t off = n.offset_debug();
  return {name, off >= 0 ? lineAt(static_cast<size_t>(off)) : 0};
}

SourceLoc Document::at(pugi::xml_node n, pugi::xml_attribute a, size_t within) const {
  const char* v = a.value();
  // Parsing in place leaves attribute values inside `text`, so the pointer itself tells the
  // offset. The value of an absent attribute lies elsewhere, and the node's line is used instead.
  if (v >= text.data() && v < text.data() + text.size())
    return {name, lineAt(static_cast<size_t>(v - text.data()) + within)};
  return at(n);
}

void fail(const SourceLoc& where, const std::string& what) {
  throw PackError(where, what);
}

std::string inQuotes(std::string_view s) {
  return "'" + std::string(s) + "'";
}

// The prefix is compared as text, not looked up as a namespace: "svg:path" gives "path", while
// "inkscape:grid" gives an empty name, as do text nodes.
std::string_view localName(pugi::xml_node n) {
  std::string_view name = n.name();
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return name;
  if (name.substr(0, colon) == "svg") return name.substr(colon + 1);
  return {};
}

// A plain href wins over xlink:href when an element has both; with neither, the returned attribute
// tests false.
pugi::xml_attribute hrefOf(pugi::xml_node n) {
  pugi::xml_attribute a = n.attribute("href");
  return a ? a : n.attribute("xlink:href");
}

bool isMetadata(std::string_view name) {
  return name.empty() || name == "title" || name == "desc" || name == "metadata" ||
         name == "defs" || name == "symbol" || name == "linearGradient" ||
         name == "radialGradient" || name == "clipPath" || name == "mask" || name == "filter" ||
         name == "pattern" || name == "marker";
}

void Definitions::load(const SvgSource& source, const ReadOptions& options) {
  auto doc = std::make_unique<Document>();
  doc->name = source.name;
  doc->text.reserve(source.text.size() + 1);
  // Line ends as \n only, so that pugixml's offsets and our line numbers agree.
  for (size_t i = 0; i < source.text.size(); ++i) {
    char c = source.text[i];
    // The \r of a \r\n pair is dropped and its \n copied on the next round; a lone \r becomes \n.
    // So "a\r\nb\rc" turns into "a\nb\nc".
    if (c == '\r') {
      if (i + 1 < source.text.size() && source.text[i + 1] == '\n') continue;
      c = '\n';
    }
    doc->text.push_back(c);
  }
  // Must come before the parse, which turns line breaks inside attribute values into spaces in
  // this same buffer.
  doc->lineStarts.push_back(0);
  for (size_t i = 0; i < doc->text.size(); ++i)
    if (doc->text[i] == '\n') doc->lineStarts.push_back(i + 1);

  // The default options drop text that is only white space; parse_ws_pcdata keeps it.
  unsigned parseOptions = pugi::parse_default | pugi::parse_ws_pcdata;
  // From here on the tree points into doc->text, which must not be changed or reallocated while
  // the tree is in use.
  pugi::xml_parse_result parsed = doc->xml.load_buffer_inplace(doc->text.data(), doc->text.size(),
                                                               parseOptions, pugi::encoding_utf8);
  if (!parsed) {
    SourceLoc where{doc->name,
                    doc->lineAt(static_cast<size_t>(std::max<ptrdiff_t>(0, parsed.offset)))};
    fail(where, std::string("not well-formed XML: ") + parsed.description());
  }
  pugi::xml_node root = doc->xml.document_element();
  if (localName(root) != "svg") fail(doc->at(root), "the root element must be <svg>");
  readViewport(*doc, root, options);
  registerIds(*doc, root);
  docs_.push_back(std::move(doc));
}

const Definition* Definitions::find(const std::string& id) const {
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : &it->second;
}

void Definitions::readViewport(Document& d, pugi::xml_node root, const ReadOptions& options) {
  d.viewportWidth = options.viewportWidth;
  d.viewportHeight = options.viewportHeight;
  // Only the size is taken: "10 10 400 300" gives 400 by 300. Without a viewBox the size from the
  // options stands; the root's width and height are not consulted.
  if (pugi::xml_attribute vb = root.attribute("viewBox")) {
    auto v = parseNumberList(vb.value());
    if (!v.value || v.value->size() != 4) fail(d.at(root), "bad viewBox " + inQuotes(vb.value()));
    d.viewportWidth = (*v.value)[2];
    d.viewportHeight = (*v.value)[3];
  }
}

// Children of the root have depth 1, so with the root as the first level, the 256th is the last
// one accepted. Every element is entered, so definitions are found outside <defs> too.
void Definitions::registerIds(const Document& d, pugi::xml_node n, int depth) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    // Bounds the recursion of everything that walks the tree after this.
    if (depth >= kMaxNesting)
      fail(d.at(c), "elements nested more than " + std::to_string(kMaxNesting) + " deep");
    std::string_view name = localName(c);
    if (name == "style")
      fail(d.at(c), "style sheets (<style>) are not read; give the style in attributes");
    bool symbol = name == "symbol";
    bool gradient = name == "linearGradient" || name == "radialGradient";
    if (symbol || gradient) {
      std::string id = c.attribute("id").value();
      if (id.empty() && symbol) fail(d.at(c), "<symbol> without an id");
      // A gradient without an id cannot be referred to and is passed over.
      if (!id.empty()) {
        // try_emplace leaves an existing entry as it is, so the message can still name the first
        // definition.
        auto [it, fresh] = ids_.try_emplace(
            id, Definition{symbol ? Definition::Kind::Symbol : Definition::Kind::Gradient, c, &d});
        if (!fresh)
          fail(d.at(c), "duplicate id " + inQuotes(id) + " (first defined at " +
                            it->second.doc->at(it->second.node).str() + ")");
        if (symbol) symbolOrder_.push_back(id);
      }
    }
    registerIds(d, c, depth + 1);
  }
}

bool tooLarge(double v) {
  // Written as a negated <= so that NaN counts as too large: every comparison with NaN is false,
  // and a plain > would let it through.
  return !(std::fabs(v) <= content::kMaxMagnitude);
}

bool tooLarge(const display::Matrix& m) {
  return tooLarge(m.xx) || tooLarge(m.yx) || tooLarge(m.xy) || tooLarge(m.yy) || tooLarge(m.x0) ||
         tooLarge(m.y0);
}

bool tooLarge(const display::Paint& p) {
  return tooLarge(p.p0.x) || tooLarge(p.p0.y) || tooLarge(p.p1.x) || tooLarge(p.p1.y) ||
         tooLarge(p.r0) || tooLarge(p.r1) || tooLarge(p.gradientMatrix);
}

bool tooLarge(const ShapeItem& s) {
  for (display::Point p : s.path.points)
    if (tooLarge(p.x) || tooLarge(p.y)) return true;
  return tooLarge(s.fill) || (s.stroke && (tooLarge(s.stroke->paint) || tooLarge(s.stroke->width)));
}

void PointBudget::hold(const SourceLoc& where, uint64_t points) {
  // The total only grows: points of shapes dropped later stay counted. Reaching the limit exactly
  // is still allowed.
  held_ += points;
  if (held_ > kMaxHeldPoints) {
    fail(where, "the art holds more than " + std::to_string(kMaxHeldPoints) +
                    " path points, more than a package may");
  }
}

}  // namespace dressup::pack::svg

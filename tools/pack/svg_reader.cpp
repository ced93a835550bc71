/*
 * Turns a set of SVG sources into the symbols of one art set, or into a single error message.
 * Loading comes first for all the sources, so that a reference can point forward or into another
 * file; then each symbol is converted in definition order. Conversion recurses through the
 * elements with an inherited style and a matrix passed down by value, and appends finished items
 * to a flat list per state or look. A problem anywhere is thrown through fail and caught once in
 * run. The point budget and the paints are shared by all symbols of a run, so a reader serves one
 * run.
 */
#include "tools/pack/svg_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tools/pack/svg_buttons.h"
#include "tools/pack/svg_document.h"
#include "tools/pack/svg_paint.h"
#include "tools/pack/svg_shapes.h"
#include "tools/pack/svg_styles.h"
#include "tools/pack/svg_text.h"
#include "tools/pack/svg_values.h"
#include "tools/pack/text.h"

namespace dressup::pack {
namespace svg {
namespace {

using display::Matrix;
using display::Path;

// Walks the art's documents: symbols, their states or looks, and the elements inside them, which
// the parts beside this file turn into shapes, text and placements.
class Reader {
 public:
  explicit Reader(const ReadOptions& options) : options_(options), fonts_(options.fontsDir) {}

  // Only PackError becomes an error in the result; other exceptions pass through to the caller.
  ReadResult run(const std::vector<SvgSource>& sources) {
    ReadResult result;
    try {
      // Loading must be finished before the first conversion: convertUse looks its target up at
      // once, and the symbol may stand further down or in a later source.
      for (const SvgSource& s : sources) definitions_.load(s, options_);
      for (const std::string& id : definitions_.symbolOrder()) {
        const Definition& def = definitions_.at(id);
        result.symbols.push_back(convertSymbol(*def.doc, def.node, id));
        result.definedAt[id] = result.symbols.back().where;
      }
      // These two steps need the whole list, since a placement can name a symbol converted after
      // the one that holds it. They stay inside the try, so a PackError from them is reported like
      // one from the conversion.
      inlineButtonPlacements(result.symbols, budget_);
      checkCycles(result.symbols);
    } catch (const PackError& e) {
      // Symbols converted before the failure are dropped, so a failed result never carries half an
      // art set.
      result = {};
      result.error = e.what();
    }
    return result;
  }

 private:
  // A symbol's children: its states or looks, and whether anything is drawn beside them.
  struct Part {
    pugi::xml_node node;
    // States keep the number as written, from 1; looks use 0 for rest, 1 for press and 2 for hit,
    // which convertLooks takes as array indexes.
    int number;  // state number, or look index
  };
  struct Parts {
    std::vector<Part> parts;
    // Only the first such element is kept, because it serves to give the error a place. In a view
    // without states it is no error: the children are then the drawing itself.
    pugi::xml_node firstLoose;  // drawable content beside the states or looks, if any
  };

  // Picks one of three layouts: a button with looks, a view whose children are one single state,
  // or a view with numbered states. The symbol's own style is the base from which its parts
  // inherit, so an opacity on the symbol reaches each item in it.
  Symbol convertSymbol(const Document& d, pugi::xml_node node, const std::string& id) {
    Symbol sym;
    sym.className = id;
    sym.where = d.at(node);
    std::string_view kind = node.attribute("data-kind").as_string("view");
    if (kind == "button") {
      sym.kind = SymbolKind::Button;
    } else if (kind != "view") {
      fail(sym.where, "data-kind must be view or button, not " + inQuotes(kind));
    }
    bool none = false;
    const Style base = computeStyle(d, node, Style{}, none);
    const Parts parts = partsOf(d, node, sym.kind, id);
    if (sym.kind == SymbolKind::Button) {
      convertLooks(d, parts, base, id, sym);
    } else if (parts.parts.empty()) {
      StateItems items;
      convertChildren(d, node, base, Matrix{}, items);
      sym.states.push_back(std::move(items));
    } else {
      convertStates(d, parts, base, id, sym);
    }
    return sym;
  }

  // Looks at direct children only. A data-state or data-look deeper down is refused later by
  // convertElement, so a nested one cannot pass unnoticed in drawn content.
  Parts partsOf(const Document& d, pugi::xml_node node, SymbolKind kind, const std::string& id) {
    Parts found;
    for (pugi::xml_node c : node.children()) {
      if (c.type() != pugi::node_element) continue;
      pugi::xml_attribute state = c.attribute("data-state");
      pugi::xml_attribute look = c.attribute("data-look");
      if ((state || look) && localName(c) != "g")
        fail(d.at(c), std::string(state ? "data-state" : "data-look") + " belongs on a <g>");
      if (state) {
        if (kind == SymbolKind::Button)
          fail(d.at(c), "button " + inQuotes(id) + " has looks (data-look), not states");
        std::string_view v = state.value();
        // The limit of six digits keeps std::stoi in range: the largest value is 999999. Leading
        // zeros are accepted, so "02" is state 2, while "0" is refused.
        if (v.empty() || v.size() > 6 ||
            !std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
            std::stoi(std::string(v)) < 1)
          fail(d.at(c), "bad state number " + inQuotes(v) + " (states count from 1)");
        found.parts.push_back({c, std::stoi(std::string(v))});
      } else if (look) {
        if (kind == SymbolKind::View)
          fail(d.at(c), "data-look in the view " + inQuotes(id) +
                            "; a button symbol has data-kind=\"button\"");
        std::string_view v = look.value();
        // The indexes must match the order of names in convertLooks.
        int index = v == "rest" ? 0 : v == "press" ? 1 : v == "hit" ? 2 : -1;
        if (index < 0) fail(d.at(c), "data-look must be rest, press or hit, not " + inQuotes(v));
        found.parts.push_back({c, index});
      } else if (!isMetadata(localName(c)) && !found.firstLoose) {
        found.firstLoose = c;
      }
    }
    return found;
  }

  // The part's <g> goes through convertElement itself, not just its children, so that its own
  // transform, style and display count. With display none the part still exists but has no items.
  StateItems convertPart(const Document& d, pugi::xml_node g, const Style& base) {
    StateItems items;
    convertElement(d, g, base, Matrix{}, items, /*partRoot=*/true);
    return items;
  }

  void convertLooks(const Document& d, const Parts& parts, const Style& base, const std::string& id,
                    Symbol& sym) {
    if (parts.parts.empty())
      fail(sym.where,
           "button " + inQuotes(id) + " needs <g data-look=\"rest\"> and <g data-look=\"press\">");
    if (parts.firstLoose)
      fail(d.at(parts.firstLoose), "content of button " + inQuotes(id) + " outside its looks");
    const char* names[] = {"rest", "press", "hit"};
    // Slots are indexed by Part::number, which partsOf limits to 0 to 2. Filling them first allows
    // any order in the file and shows a duplicate as a slot already taken.
    std::optional<pugi::xml_node> looks[3];
    for (const Part& p : parts.parts) {
      if (looks[p.number])
        fail(d.at(p.node), std::string("second ") + names[p.number] + " look in " + inQuotes(id));
      looks[p.number] = p.node;
    }
    for (int i = 0; i < 2; ++i)
      if (!looks[i]) fail(sym.where, "button " + inQuotes(id) + " has no " + names[i] + " look");
    sym.rest = convertPart(d, *looks[0], base);
    sym.press = convertPart(d, *looks[1], base);
    // The hit look is optional; without it sym.hit keeps its default.
    if (looks[2]) sym.hit = convertPart(d, *looks[2], base);
  }

  // States count from 1 without gaps, in any order in the file.
  void convertStates(const Document& d, const Parts& parts, const Style& base,
                     const std::string& id, Symbol& sym) {
    if (parts.firstLoose)
      fail(d.at(parts.firstLoose), "content of " + inQuotes(id) + " outside its states");
    std::vector<Part> sorted = parts.parts;
    // A stable sort leaves equal numbers in document order, so the duplicate message can call the
    // earlier one the first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Part& a, const Part& b) { return a.number < b.number; });
    // After sorting, position i must hold state i + 1. With 1, 2, 2 the third entry is 2 where 3
    // is expected: too small, so a duplicate. With 1, 3 the second is 3 where 2 is expected: too
    // large, so state 2 is missing. Numbers start at 1, so the first entry can't be too small and
    // sorted[i - 1] exists.
    for (size_t i = 0; i < sorted.size(); ++i) {
      int expected = static_cast<int>(i) + 1;
      if (sorted[i].number == expected) continue;
      if (sorted[i].number < expected)
        fail(d.at(sorted[i].node), "state " + std::to_string(sorted[i].number) + " of " +
                                       inQuotes(id) + " appears twice (first at line " +
                                       std::to_string(d.at(sorted[i - 1].node).line) + ")");
      fail(sym.where, inQuotes(id) + " has no state " + std::to_string(expected) +
                          " (its states go up to " + std::to_string(sorted.back().number) +
                          " without gaps)");
    }
    for (const Part& p : sorted) sym.states.push_back(convertPart(d, p.node, base));
  }

  // Drawing content: groups are flattened into the state's list, back to front.

  void convertChildren(const Document& d, pugi::xml_node parent, const Style& style,
                       const Matrix& ctm, StateItems& out) {
    for (pugi::xml_node c : parent.children())
      if (c.type() == pugi::node_element) convertElement(d, c, style, ctm, out, false);
  }

  Matrix transformOf(const Document& d, pugi::xml_node n) {
    pugi::xml_attribute t = n.attribute("transform");
    if (!t) return {};
    auto m = parseTransform(t.value());
    if (!m.value) fail(d.at(n), m.error);
    return *m.value;
  }

  void convertElement(const Document& d, pugi::xml_node n, const Style& parentStyle,
                      const Matrix& parentCtm, StateItems& out, bool partRoot) {
    std::string_view name = localName(n);
    // Tested before the style is computed, so properties on metadata elements are not checked.
    if (isMetadata(name)) return;
    if (!partRoot && (n.attribute("data-state") || n.attribute("data-look")))
      fail(d.at(n), std::string(n.attribute("data-state") ? "data-state" : "data-look") +
                        " belongs on a direct child of a <symbol>");
    bool displayNone = false;
    Style style = computeStyle(d, n, parentStyle, displayNone);
    // Leaves out the whole subtree, including elements that would otherwise be refused as
    // unsupported. Visibility works differently: it is kept in the style, and a child may turn it
    // on again.
    if (displayNone) return;
    // The element's transform goes on the right of its parent's, just as convertUse appends x and
    // y, so each level works in the units of the one around it.
    Matrix ctm = parentCtm * transformOf(d, n);

    if (name == "g" || name == "a") {
      convertChildren(d, n, style, ctm, out);
    } else if (name == "use") {
      convertUse(d, n, style, ctm, out);
    } else if (name == "text") {
      text_.convert(d, n, style, ctm, out);
    } else if (isShapeElement(name)) {
      Path local = outline(d, n, name);
      // A path without verbs draws nothing and is skipped. A <line> has no interior, so it is
      // passed as not fillable and its fill is never resolved.
      if (!local.verbs.empty())
        shapes_.emit(d, n, std::move(local), std::nullopt, style, ctm, name != "line", out);
    } else {
      fail(d.at(n), "<" + std::string(name) + "> is not supported in the art");
    }
  }

  // A <use> places the symbol it names.
  void convertUse(const Document& d, pugi::xml_node n, const Style& s, const Matrix& ctm,
                  StateItems& out) {
    SourceLoc where = d.at(n);
    pugi::xml_attribute href = hrefOf(n);
    std::string_view ref = href.value();
    if (!href || ref.empty()) fail(where, "<use> without an href");
    if (!ref.starts_with("#"))
      fail(where, "href " + inQuotes(ref) + " must name a symbol of the art (#CLASS)");
    std::string target(ref.substr(1));
    // The lookup covers symbols and gradients alike, as they share one set of ids; hence the
    // separate test of the kind.
    const Definition* found = definitions_.find(target);
    if (!found) fail(where, "unknown symbol " + inQuotes(ref));
    if (found->kind != Definition::Kind::Symbol)
      fail(where, inQuotes(ref) + " is a gradient, not a symbol");

    PlacementItem p;
    p.where = where;
    p.symbol = target;
    p.name = n.attribute("data-name").value();
    p.matrix = ctm * Matrix::translate(lengthAttr(d, n, "x"), lengthAttr(d, n, "y"));
    if (pugi::xml_attribute color = n.attribute("data-color")) {
      auto v = parseNumberList(color.value());
      if (!v.value || v.value->size() != 8)
        fail(where, "data-color takes 8 numbers (rm gm bm am ro go bo ao), not " +
                        inQuotes(color.value()));
      const auto& c = *v.value;
      p.color = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    }
    // A placement's opacity, its own and its groups', scales the alpha channel of its colour.
    p.color.am *= s.opacity;
    p.color.ao *= s.opacity;
    if (pugi::xml_attribute visible = n.attribute("data-visible")) {
      std::string_view v = visible.value();
      if (v != "0" && v != "1") fail(where, "data-visible must be 0 or 1, not " + inQuotes(v));
      p.visible = v == "1";
    }
    // Hidden in a viewer, hidden at start in the game.
    if (!s.visible) p.visible = false;
    // Checked on the final values, after the translation and the opacity have been applied.
    if (tooLarge(p.matrix) || tooLarge(p.color.rm) || tooLarge(p.color.gm) ||
        tooLarge(p.color.bm) || tooLarge(p.color.am) || tooLarge(p.color.ro) ||
        tooLarge(p.color.go) || tooLarge(p.color.bo) || tooLarge(p.color.ao))
      fail(where, "placement beyond the package's range of +-1e6");
    out.emplace_back(std::move(p));
  }

  // Held by reference, so the options must outlive the reader; readSymbols sees to that with a
  // local one.
  const ReadOptions& options_;
  PointBudget budget_;
  FontSet fonts_;
  Definitions definitions_;
  // Members are built in the order of declaration, and each of the last three takes references to
  // members above it. Moving one above what it refers to would hand out a reference to an object
  // not yet built.
  Paints paints_{definitions_};
  Shapes shapes_{paints_, budget_};
  TextLayout text_{fonts_, shapes_};
};

}  // namespace
}  // namespace svg

ReadResult readSymbols(const std::vector<SvgSource>& sources, const ReadOptions& options) {
  svg::Reader reader(options);
  return reader.run(sources);
}

}  // namespace dressup::pack

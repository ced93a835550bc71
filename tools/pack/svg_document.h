#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "tools/pack/model.h"
#include "tools/pack/svg_reader.h"

// The art's documents, what their ids name, and the limits that hold for the whole art.
namespace dressup::pack::svg {

struct Document {
  std::string name;
  std::string text;  // parsed in place: attribute values point into it
  std::vector<size_t> lineStarts;
  pugi::xml_document xml;
  double viewportWidth = 800, viewportHeight = 600;

  int lineAt(size_t offset) const;
  SourceLoc at(pugi::xml_node n) const;
  // The line of a character inside an attribute's value (a multi-line path, say).
  SourceLoc at(pugi::xml_node n, pugi::xml_attribute a, size_t within) const;
};

[[noreturn]] void fail(const SourceLoc& where, const std::string& what);
std::string inQuotes(std::string_view s);

// Element names without an "svg:" prefix; names of other namespaces (Inkscape's, say) come back
// empty so that they are passed over.
std::string_view localName(pugi::xml_node n);
pugi::xml_attribute hrefOf(pugi::xml_node n);
// Elements that draw nothing where they stand.
bool isMetadata(std::string_view name);

struct Definition {
  enum class Kind : uint8_t { Symbol, Gradient } kind;
  pugi::xml_node node;
  const Document* doc;
};

// The documents of one art set. Symbol and gradient ids share one namespace across the files.
class Definitions {
 public:
  void load(const SvgSource& source, const ReadOptions& options);

  // nullptr when nothing has that id.
  const Definition* find(const std::string& id) const;
  const Definition& at(const std::string& id) const { return ids_.at(id); }
  // Symbol ids in the order of the sources, then of their documents.
  const std::vector<std::string>& symbolOrder() const { return symbolOrder_; }

 private:
  void readViewport(Document& d, pugi::xml_node root, const ReadOptions& options);
  void registerIds(const Document& d, pugi::xml_node n, int depth = 1);

  std::vector<std::unique_ptr<Document>> docs_;
  std::map<std::string, Definition> ids_;
  std::vector<std::string> symbolOrder_;
};

// The loader refuses coordinates, matrix and colour entries beyond its range; caught here with
// the art's line instead.
bool tooLarge(double v);
bool tooLarge(const display::Matrix& m);
bool tooLarge(const display::Paint& p);
bool tooLarge(const ShapeItem& s);

// What the reader holds in memory is bounded by what a package may carry: art beyond it could
// never load, and a hostile file (a megabyte of text outlines to gigabytes) stops here early.
class PointBudget {
 public:
  void hold(const SourceLoc& where, uint64_t points);

 private:
  uint64_t held_ = 0;
};

}  // namespace dressup::pack::svg

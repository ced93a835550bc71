#pragma once

// Hand-built libraries for the runtime's tests, from the looks of tests/display/looks.h.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/library.h"
#include "engine/display/look.h"
#include "engine/display/stage.h"
#include "tests/display/looks.h"

namespace dressup::display::fixture {

inline Placement place(std::string name, SymbolIndex symbol, double x = 0, double y = 0) {
  Placement p;
  p.name = std::move(name);
  p.symbol = symbol;
  p.matrix = Matrix::translate(x, y);
  return p;
}

inline StateDef state(Look l, std::vector<Placement> children = {}) {
  return {std::move(l), std::move(children)};
}

// Builds a library symbol by symbol; indices are handed out in order.
struct LibraryBuilder {
  std::shared_ptr<Library> library = std::make_shared<Library>();

  SymbolIndex view(std::string className, std::vector<StateDef> states) {
    Symbol s;
    s.className = std::move(className);
    s.states = std::move(states);
    library->symbols.push_back(std::move(s));
    return static_cast<SymbolIndex>(library->symbols.size() - 1);
  }
  SymbolIndex box(std::string className, double w, double h) {
    return view(std::move(className), {state(look({rect(0, 0, w, h)}))});
  }
  SymbolIndex button(std::string className, Look rest, Look press,
                     std::optional<Look> hit = std::nullopt) {
    Symbol s;
    s.className = std::move(className);
    s.kind = SymbolKind::Button;
    s.button = {std::move(rest), std::move(press), std::move(hit)};
    library->symbols.push_back(std::move(s));
    return static_cast<SymbolIndex>(library->symbols.size() - 1);
  }
  // Fills in states after the fact, for symbols that place each other.
  StateDef& stateOf(SymbolIndex symbol, int n) {
    return library->symbols[symbol].states[static_cast<size_t>(n - 1)];
  }
  LibraryPtr done() const { return library; }
};

// A behaviour that calls back into the test on each arrival.
class Script : public Behaviour {
 public:
  using Fn = std::function<void(ViewRef, int)>;
  Script(ViewRef self, Fn fn) : self_(self), fn_(std::move(fn)) {}
  void arrived(int state) override {
    if (fn_) fn_(self_, state);
  }
  ViewRef self() const { return self_; }

 private:
  ViewRef self_;
  Fn fn_;
};

inline void bind(Stage& stage, const std::string& className, Script::Fn fn) {
  stage.registerBehaviour(className,
                          [fn](ViewRef self) { return std::make_unique<Script>(self, fn); });
}

}  // namespace dressup::display::fixture

/*
 * Compares a library with a parsed contract and collects one message per breach. The constructor
 * groups the symbols by class name, then run() tests the root, the sounds and the byte entries
 * before it applies each class rule to every symbol of that class. A child rule walks its path
 * from symbol to symbol, and the symbol it reaches takes the same kind and state-count test as a
 * class does. Breaches are stored with their contract line and sorted at the end, so the tests
 * themselves may run in any order.
 */
#include <algorithm>
#include <map>
#include <utility>

#include "engine/content/contract.h"

namespace dressup::content {
namespace {

using display::Library;
using display::SymbolIndex;

// Holds references to both arguments, so it must not outlive them; checkContract uses one as a
// temporary and keeps only the strings.
class Checker {
 public:
  Checker(const Library& library, const Contract& contract)
      : library_(library), contract_(contract), draws_(library.symbols.size(), Draws::Unknown) {
    // Indices go in ascending order, so the breaches of several symbols with one class come out in
    // symbol order. A symbol without a class is left out and can be reached through a child path
    // only.
    for (SymbolIndex i = 0; i < library.symbols.size(); ++i) {
      if (!library.symbols[i].className.empty())
        byClass_[library.symbols[i].className].push_back(i);
    }
  }

  std::vector<std::string> run() {
    if (const auto& root = contract_.root) {
      // A root index out of range reads as an empty class name, so the result is a breach and not
      // a read past the end.
      const std::string& actual = library_.root < library_.symbols.size()
                                      ? library_.symbols[library_.root].className
                                      : std::string();
      if (actual != root->name) {
        breach(root->line, "the root class is '" + actual + "', not '" + root->name + "'");
      }
    }
    for (const auto& sound : contract_.sounds) {
      if (!library_.sounds.contains(sound.name)) {
        breach(sound.line, "the package has no sound '" + sound.name + "'");
      }
    }
    for (const auto& entry : contract_.bytes) {
      if (!library_.bytes.contains(entry.name)) {
        breach(entry.line, "the package has no byte entry '" + entry.name + "'");
      }
    }
    for (const auto& rule : contract_.classes) checkClass(rule);
    // The groups above are checked one after another, whatever their order in the contract, so
    // line order is restored here. The sort has to be stable because several breaches can carry
    // one line number, as when two symbols share a class, and these keep the order in which they
    // were found.
    std::stable_sort(breaches_.begin(), breaches_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& breach : breaches_) out.push_back(std::move(breach.second));
    return out;
  }

 private:
  // Unknown until first asked for, Visiting while the symbol's own walk is under way, then Yes or
  // No for the life of the checker.
  enum class Draws : uint8_t { Unknown, Visiting, Yes, No };

  void breach(int line, const std::string& what) {
    breaches_.push_back({line, contract_.at(line) + what});
  }

  void checkClass(const ContractClass& rule) {
    const auto found = byClass_.find(rule.className);
    if (found == byClass_.end()) {
      breach(rule.line, "no symbol has class '" + rule.className + "'");
      return;
    }
    for (SymbolIndex index : found->second) {
      std::string label = "class " + rule.className;
      if (found->second.size() > 1) label += " (symbol " + std::to_string(index) + ")";
      label += ": ";
      // The result is not used: a wrong state count does not stop the child rules, so one run
      // reports both.
      checkKind(rule.line, label, index, rule.button, rule.states);
      for (const auto& child : rule.children) checkChild(label, index, child);
    }
  }

  // The button and state-count rules; false when the symbol is not what they ask.
  bool checkKind(int line, const std::string& label, SymbolIndex index, bool button,
                 const std::optional<StateCountRule>& states) {
    const auto& symbol = library_.symbols[index];
    const bool isButton = symbol.kind == display::SymbolKind::Button;
    if (button && !isButton) {
      breach(line, label + "is a view, not a button");
      return false;
    }
    if (!states) return true;
    if (isButton) {
      breach(line, label + "is a button, which has no states");
      return false;
    }
    const int count = static_cast<int>(symbol.states.size());
    // With states>=3 a symbol of 2 states fails as 2 < 3 and one of 4 passes; with states=3 both
    // fail.
    if (states->atLeast ? count < states->count : count != states->count) {
      breach(line, label + "has " + std::to_string(count) + " states, not " +
                       (states->atLeast ? "at least " : "") + std::to_string(states->count));
      return false;
    }
    return true;
  }

  // Follows the path one segment at a time and stops at the first one that cannot be resolved,
  // since the segments after it would have no symbol to be looked up in.
  void checkChild(const std::string& classLabel, SymbolIndex owner, const ContractChild& rule) {
    std::string joined;
    for (const auto& segment : rule.path) joined += (joined.empty() ? "" : "/") + segment;
    const std::string label = classLabel + "child " + joined + ": ";

    SymbolIndex current = owner;
    int state = rule.inState;
    std::string holder;  // who places the next segment, for the messages
    for (const auto& segment : rule.path) {
      const auto& symbol = library_.symbols[current];
      if (symbol.kind == display::SymbolKind::Button) {
        breach(rule.line, label + holder + "is a button and places nothing");
        return;
      }
      // States are numbered from 1, so this bound is what keeps the index state - 1 below inside
      // the vector.
      if (state > static_cast<int>(symbol.states.size())) {
        breach(rule.line, label + holder + "has " + std::to_string(symbol.states.size()) +
                              " states, no state " + std::to_string(state));
        return;
      }
      const display::Placement* placed = nullptr;
      // The first placement with the name wins; a later one with the same name in this state is
      // not looked at.
      for (const auto& placement : symbol.states[state - 1].children) {
        if (placement.name == segment) {
          placed = &placement;
          break;
        }
      }
      if (!placed) {
        breach(rule.line,
               label + holder + "state " + std::to_string(state) + " places no '" + segment + "'");
        return;
      }
      if (placed->symbol >= library_.symbols.size()) {
        breach(rule.line, label + "'" + segment + "' names a missing symbol");
        return;
      }
      current = placed->symbol;
      // The rule's in= applies to the owner alone; from the second segment on, state 1 of the
      // placed symbol is searched.
      state = 1;
      holder = "'" + segment + "' ";
    }

    const auto& symbol = library_.symbols[current];
    // A wrong class does not end the check, so a wrong state count on the same child is reported
    // as well.
    if (!rule.className.empty() && symbol.className != rule.className) {
      breach(rule.line, label +
                            (symbol.className.empty() ? "has no class"
                                                      : "has class '" + symbol.className + "'") +
                            ", not '" + rule.className + "'");
    }
    // Leaving here avoids a second message for one cause: states=5 empty=5 on a child with 4
    // states reports the count only.
    if (!checkKind(rule.line, label, current, rule.button, rule.states)) return;
    if (rule.emptyState > 0) {
      if (symbol.kind == display::SymbolKind::Button) {
        breach(rule.line, label + "is a button, which has no states");
      } else if (rule.emptyState > static_cast<int>(symbol.states.size())) {
        breach(rule.line, label + "has " + std::to_string(symbol.states.size()) +
                              " states, no state " + std::to_string(rule.emptyState));
      } else if (stateDraws(symbol.states[rule.emptyState - 1])) {
        breach(rule.line, label + "state " + std::to_string(rule.emptyState) +
                              " draws something; it must be empty");
      }
    }
  }

  bool stateDraws(const display::StateDef& state) {
    if (!state.look.empty()) return true;
    for (const auto& placement : state.children) {
      if (placement.visible && symbolDraws(placement.symbol)) return true;
    }
    return false;
  }

  // Whether any state (or button look) of the symbol, or anything it places, draws.
  bool symbolDraws(SymbolIndex index) {
    if (index >= library_.symbols.size()) return false;
    Draws& mark = draws_[index];
    if (mark == Draws::Yes || mark == Draws::No) return mark == Draws::Yes;
    if (mark == Draws::Visiting) return false;  // a cycle adds nothing that draws
    // Set before the recursion, so that a symbol met again below itself ends the walk. The final
    // answer replaces it, and later rules that reach this symbol reuse that answer without another
    // walk.
    mark = Draws::Visiting;
    const auto& symbol = library_.symbols[index];
    bool draws = false;
    if (symbol.kind == display::SymbolKind::Button) {
      draws = !symbol.button.rest.empty() || !symbol.button.press.empty();
    } else {
      for (const auto& state : symbol.states) {
        if (stateDraws(state)) {
          draws = true;
          break;
        }
      }
    }
    draws_[index] = draws ? Draws::Yes : Draws::No;
    return draws;
  }

  const Library& library_;
  const Contract& contract_;
  std::vector<Draws> draws_;
  std::map<std::string, std::vector<SymbolIndex>, std::less<>> byClass_;
  std::vector<std::pair<int, std::string>> breaches_;  // by contract line
};

}  // namespace

std::vector<std::string> checkContract(const Library& library, const Contract& contract) {
  return Checker(library, contract).run();
}

}  // namespace dressup::content

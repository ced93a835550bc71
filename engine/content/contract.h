#pragma once

// The art contract: every class, instance name, state count and state that the code reaches. The
// packer checks the art against it, and the game passes it to the loader, so art that breaks it
// never gets as far as the screen.
//
// Format, one statement a line; `#` starts a comment; blank lines are ignored:
//
//   root CLASS                 the package's root symbol has this class
//   sound NAME                 the package carries this sound
//   bytes NAME                 the package carries this byte entry
//   class CLASS [states=N | states>=N] [button]
//     child PATH [in=S] [class=C] [states=N | states>=N] [button] [empty=K]
//
// A `class` line starts a block that every symbol of that class must satisfy (at least one symbol
// of the class must exist). The `child` lines below it (indented by convention) belong to it.
//   PATH     an instance name, or a slash path of them: `eyes/eye01` is the child `eyes` placed in
//            state S of the class, and inside it `eye01` placed in state 1 of the eyes' symbol.
//   in=S     the state of the class that places the first segment (default 1).
//   class=C  the child's symbol has class C.
//   states=N exactly N states; states>=N at least N.
//   button   the symbol is a button (a button has no states, so it takes no states=).
//   empty=K  state K of the child draws nothing: no shapes of its own and no visible placement of
//            anything that draws in any of its states.
//
// Names may carry one numeric range in braces, expanded with the zero padding of the bounds:
// `tops{01..30}` is tops01 .. tops30, `item{1..12}` is item1 .. item12. Every range on one line
// runs together, so `child tops{01..30} class=top_{01..30}` is thirty lines, tops01 with top_01 and
// so on; a range on a class line repeats the whole block for each class. Expanded, a contract holds
// at most 20,000 class and child rules and 4 MiB of their text: the line that passes either
// is an error, and nothing after it is read.
//
// Errors and breaches read `FILE:LINE: what is wrong`, one each, all of them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/library.h"

namespace dressup::content {

struct StateCountRule {
  int count = 0;
  bool atLeast = false;  // states>=N rather than states=N
};

struct ContractChild {
  int line = 0;
  std::vector<std::string> path;  // instance names, outermost first
  int inState = 1;
  std::string className;  // empty: any class
  std::optional<StateCountRule> states;
  bool button = false;
  int emptyState = 0;  // 0: not checked
};

struct ContractClass {
  int line = 0;
  std::string className;
  std::optional<StateCountRule> states;
  bool button = false;
  std::vector<ContractChild> children;
};

struct ContractName {
  int line = 0;
  std::string name;
};

class Contract {
 public:
  std::string fileName;  // as it appears in messages
  std::optional<ContractName> root;
  std::vector<ContractName> sounds;
  std::vector<ContractName> bytes;
  std::vector<ContractClass> classes;

  std::string at(int line) const;  // "fileName:LINE: ", where a message about a line starts
};

// Parses the contract text; on any error appends `fileName:LINE: ...` messages to `errors` and
// returns nullopt.
std::optional<Contract> parseContract(std::string_view text, std::string fileName,
                                      std::vector<std::string>& errors);

// Every breach of the contract by the library, in the order of the contract's lines; empty when
// the art keeps it.
std::vector<std::string> checkContract(const display::Library& library, const Contract& contract);

}  // namespace dressup::content

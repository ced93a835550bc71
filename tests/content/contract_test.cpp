/*
 * Checks two steps: reading contract text into a Contract, and holding a loaded library against
 * it. parseContract gives either a contract or a list of errors that begin with file name and
 * line; checkContract then returns the library's breaches as text, an empty list meaning that the
 * contract is kept. The parsing tests need no package, while the checking tests build a library by
 * sending the fixture package through pack and parsePackage. The tables compare messages whole and
 * in order, so rewording a message or changing the fixture's scene means changing them too.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <string_view>

#include "engine/content/contract.h"
#include "engine/content/loader.h"
#include "tests/content/fixture.h"

namespace dressup::content {
// Declared ahead of the unnamed namespace: inside it the name would get internal linkage and no
// longer refer to the definition linked in from elsewhere.
extern const std::string_view kFixtureContract;
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Parses the fixture on the first call and keeps it in a static pointer, so the reference stays
// good for the rest of the run. The tests that share it must not need a changed scene; one that
// does parses a package of its own.
const display::Library& fixtureLibrary() {
  static const display::LibraryPtr library =
      parsePackage(fixture::pack(fixture::scenePackage())).library;
  return *library;
}

// For texts that must parse. It returns a value, so it cannot use the ASSERT macros; a failure is
// recorded and the caller goes on with an empty contract.
Contract parseOrFail(std::string_view text) {
  std::vector<std::string> errors;
  std::optional<Contract> contract = parseContract(text, "c.txt", errors);
  EXPECT_TRUE(contract) << testing::PrintToString(errors);
  EXPECT_TRUE(errors.empty());
  return contract.value_or(Contract{});
}

// Compiled in by dressup_embed_text, as the game embeds its contract.
TEST(Contract, TheFixtureKeepsItsEmbeddedContract) {
  // Binary mode keeps line endings as they are, since the comparison is byte for byte.
  std::ifstream file(FIXTURE_CONTRACT_PATH, std::ios::binary);
  const std::string onDisk{std::istreambuf_iterator<char>(file), {}};
  // A file that cannot be opened reads as empty too, and would then equal an embedded text that is
  // empty by mistake.
  ASSERT_FALSE(onDisk.empty());
  EXPECT_EQ(kFixtureContract, onDisk);

  const Contract contract = parseOrFail(kFixtureContract);
  // An empty contract has nothing to breach, so the count shows that the check below compares
  // something.
  EXPECT_EQ(contract.classes.size(), 3u);
  EXPECT_THAT(checkContract(fixtureLibrary(), contract), ElementsAre());
}

// The padding follows the bounds as written: {01..30} starts at tops01, while {8..10} goes from
// item8 to item10 without a zero. A range on the class line repeats the class with its whole list
// of children.
TEST(Contract, RangesExpandWithThePaddingOfTheirBounds) {
  const Contract contract = parseOrFail(
      "class panel{1..3}\n"
      "  child tops{01..30}\n"
      "  child item{8..10}/look\n"
      "  child eye{1..2} class=eye_mc_{01..02} in=2\n");
  ASSERT_EQ(contract.classes.size(), 3u);
  EXPECT_EQ(contract.classes[0].className, "panel1");
  EXPECT_EQ(contract.classes[2].className, "panel3");
  // Children lie in the order of their lines and, within a line, of the range: tops at 0 to 29,
  // item at 30 to 32, eye at 33 and 34.
  const auto& children = contract.classes[2].children;
  ASSERT_EQ(children.size(), 30u + 3u + 2u);
  EXPECT_THAT(children[0].path, ElementsAre("tops01"));
  EXPECT_THAT(children[29].path, ElementsAre("tops30"));
  EXPECT_THAT(children[30].path, ElementsAre("item8", "look"));
  EXPECT_THAT(children[32].path, ElementsAre("item10", "look"));
  // Ranges on one line run together.
  EXPECT_THAT(children[34].path, ElementsAre("eye2"));
  EXPECT_EQ(children[34].className, "eye_mc_02");
  EXPECT_EQ(children[34].inState, 2);
  // The line is the one in the text, counted from 1, and not a position in the expanded list;
  // messages rely on it.
  EXPECT_EQ(children[34].line, 4);
}

struct ParseError {
  // Not owned: where a case takes it from a std::string, that string must outlive the case and
  // stay unchanged.
  const char* text;
  std::vector<std::string> errors;
};

// One error is enough to withhold the whole contract, but reading goes on, so that the list covers
// the later lines as well.
TEST(Contract, ParseErrorsNameTheirLine) {
  const ParseError cases[] = {
      {"hat Doll", {"c.txt:1: unknown statement 'hat' (root, sound, bytes, class or child)"}},
      {"  child doll", {"c.txt:1: a child line belongs below a class line"}},
      {"root", {"c.txt:1: root needs a name"}},
      {"root A\nroot B", {"c.txt:2: the root is already given on line 1"}},
      {"sound A B", {"c.txt:1: sound takes one name"}},
      {"class Doll states=0", {"c.txt:1: 'states=0': states needs a number of at least 1"}},
      {"class Doll states>=two", {"c.txt:1: 'states>=two': states needs a number of at least 1"}},
      {"class Doll states=2 states=3", {"c.txt:1: the state count is given twice"}},
      {"class Doll in=2", {"c.txt:1: unknown attribute 'in=2' on a class line"}},
      {"class X button states=2", {"c.txt:1: a button has no states; drop states="}},
      {"class Doll\n  child eyes in=0", {"c.txt:2: 'in=0': in= needs a number of at least 1"}},
      {"class Doll\n  child eyes colour=red",
       {"c.txt:2: unknown attribute 'colour=red' on a child line"}},
      {"class Doll\n  child a//b", {"c.txt:2: 'a//b': a path has an empty name"}},
      {"class Doll\n  child tops{05..01}", {"c.txt:2: 'tops{05..01}': the range runs backwards"}},
      {"class Doll\n  child tops{01..}",
       {"c.txt:2: 'tops{01..}': a range reads {FROM..TO} with whole numbers"}},
      {"class Doll\n  child tops{01..3", {"c.txt:2: 'tops{01..3': '{' without '}'"}},
      {"class Doll\n  child tops{01..03} class=t{1..2}",
       {"c.txt:2: the ranges on one line run together and must be of one length (3 and 2)"}},
      // Every error is listed, and a bad class line does not make its children errors too.
      {"hat\nclass Doll in=1\n  child eyes\nclass Eyes states=-1",
       {"c.txt:1: unknown statement 'hat' (root, sound, bytes, class or child)",
        "c.txt:2: unknown attribute 'in=1' on a class line",
        "c.txt:4: 'states=-1': states needs a number of at least 1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(parseContract(c.text, "c.txt", errors)) << c.text;
    // The match covers the length of the list too, so an extra error that merely follows from the
    // first one fails the case.
    EXPECT_THAT(errors, ElementsAreArray(c.errors)) << c.text;
  }
}

// Ranges on a class line and on its children multiply; the expanded contract is bounded, and the
// line that passes the bound is named, whatever the input.
TEST(Contract, ExpansionIsBoundedAndTheLineThatPassesItNamed) {
  std::string threeLines = "class C{1..200}\n";
  for (int i = 0; i < 3; ++i) threeLines += "  child a" + std::to_string(i) + "_{1..50}\n";
  threeLines += "hat\n";  // not read: the text stops counting once it is too large
  // 10000 children stay below the bound on rules, but with a class name of 2000 characters each
  // they come to about 20 MB, which only the bound on text size stops.
  const std::string longNames = "class C\n  child k{1..10000} class=" + std::string(2000, 'x');
  const ParseError cases[] = {
      {"class C{1..5000}\n  child k{1..5000}\n",
       {"c.txt:2: the contract expands past 20000 rules (5000 lines in each of 5000 classes); "
        "it is not read further"}},
      {threeLines.c_str(),
       {"c.txt:3: the contract expands past 20000 rules (50 lines in each of 200 classes); it "
        "is not read further"}},
      {longNames.c_str(),
       {"c.txt:2: the contract expands past 4 MiB (10000 lines); it is not read further"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(parseContract(c.text, "c.txt", errors)) << c.text;
    EXPECT_THAT(errors, ElementsAreArray(c.errors));
  }
  // Just below the bound is a contract.
  std::vector<std::string> errors;
  // 199 x 99 = 19701 child rules, or 19900 with the 199 classes counted in.
  EXPECT_TRUE(parseContract("class C{1..199}\n  child k{1..99}\n", "c.txt", errors));
  EXPECT_THAT(errors, ElementsAre());
}

// A contract that parses without error, and what the fixture library breaks in it, in line order.
struct Breach {
  const char* contract;
  std::vector<std::string> breaches;
};

// A path is followed one name at a time and the check reports the first step that fails, with the
// state it looked in. That is state 1 unless in= picks another for the first step. A range is
// checked name by name, so eye{01..03} breaks only at eye03. A breach does not end the check, as
// the last case shows with four.
TEST(Contract, EveryBreachIsNamedWithItsLine) {
  const Breach cases[] = {
      {"root Doll", {"c.txt:1: the root class is 'Scene', not 'Doll'"}},
      {"sound Jingle", {"c.txt:1: the package has no sound 'Jingle'"}},
      {"bytes scene", {"c.txt:1: the package has no byte entry 'scene'"}},
      {"class Hat", {"c.txt:1: no symbol has class 'Hat'"}},
      {"class Doll states=4", {"c.txt:1: class Doll: has 3 states, not 4"}},
      {"class Doll states>=4", {"c.txt:1: class Doll: has 3 states, not at least 4"}},
      {"class Doll button", {"c.txt:1: class Doll: is a view, not a button"}},
      {"class OkButton states=1", {"c.txt:1: class OkButton: is a button, which has no states"}},
      {"class Scene\n  child ok in=2", {"c.txt:2: class Scene: child ok: state 2 places no 'ok'"}},
      {"class Scene\n  child doll in=3",
       {"c.txt:2: class Scene: child doll: has 2 states, no state 3"}},
      {"class Scene\n  child doll/eyes/eye{01..03}",
       {"c.txt:2: class Scene: child doll/eyes/eye03: 'eyes' state 1 places no 'eye03'"}},
      {"class Scene\n  child doll/nose/tip",
       {"c.txt:2: class Scene: child doll/nose/tip: 'doll' state 1 places no 'nose'"}},
      {"class Scene\n  child ok/label",
       {"c.txt:2: class Scene: child ok/label: 'ok' is a button and places nothing"}},
      {"class Scene\n  child doll class=Eyes",
       {"c.txt:2: class Scene: child doll: has class 'Doll', not 'Eyes'"}},
      {"class Scene\n  child ok states=2",
       {"c.txt:2: class Scene: child ok: is a button, which has no states"}},
      {"class Scene\n  child doll button",
       {"c.txt:2: class Scene: child doll: is a view, not a button"}},
      {"class Scene\n  child doll empty=2",
       {"c.txt:2: class Scene: child doll: state 2 draws something; it must be empty"}},
      {"class Scene\n  child doll empty=1",
       {"c.txt:2: class Scene: child doll: state 1 draws something; it must be empty"}},
      {"class Scene\n  child doll empty=5",
       {"c.txt:2: class Scene: child doll: has 3 states, no state 5"}},
      {"# all of them, in order\nclass Doll states=9\n  child eyes/eye01 class=Hat\n  child nose\n"
       "sound Jingle",
       {"c.txt:2: class Doll: has 3 states, not 9",
        "c.txt:3: class Doll: child eyes/eye01: has class 'Eye', not 'Hat'",
        "c.txt:4: class Doll: child nose: state 1 places no 'nose'",
        "c.txt:5: the package has no sound 'Jingle'"}},
  };
  for (const auto& c : cases) {
    const Contract contract = parseOrFail(c.contract);
    EXPECT_THAT(checkContract(fixtureLibrary(), contract), ElementsAreArray(c.breaches))
        << c.contract;
  }
}

// A state whose only child is hidden, or whose children draw nothing at all, counts as empty.
TEST(Contract, EmptyLooksThroughChildren) {
  fixture::pkg::PackageT package = fixture::scenePackage();
  // State 3 of the messages is index 2 here. The reference survives the push_back on symbols
  // below, which may move the owning pointers but not the symbol they point to.
  auto& third = package.symbols[fixture::kDoll]->states[2]->items;
  third.push_back(fixture::placementItem("eyes", fixture::kEyes));
  // Eyes has shapes of its own, so only its being hidden keeps the state empty.
  third.back()->placement->visible = false;
  // Taken before the symbol is appended, so it is the index the new symbol will get.
  const uint32_t bare = static_cast<uint32_t>(package.symbols.size());
  package.symbols.push_back(fixture::view("Bare", 2));
  third.push_back(fixture::placementItem("bare", bare));
  const LoadResult result = parsePackage(fixture::pack(package));
  ASSERT_TRUE(result) << result.error;

  EXPECT_THAT(checkContract(*result.library, parseOrFail("class Scene\n  child doll empty=3")),
              ElementsAre());
  package.symbols[bare]->states[1]->items.push_back(
      fixture::shapeItem(fixture::rect(0, 0, 1, 1, 0)));
  // The library parsed earlier does not follow changes to the package, hence the second pack and
  // parse. The new shape sits in the second state of Bare, so a child counts as drawing even if
  // the state it starts in is bare. Its fill has zero alpha and counts all the same.
  const LoadResult drawn = parsePackage(fixture::pack(package));
  ASSERT_TRUE(drawn) << drawn.error;
  EXPECT_THAT(checkContract(*drawn.library, parseOrFail("class Scene\n  child doll empty=3")),
              ElementsAre(HasSubstr("state 3 draws something")));
}

}  // namespace
}  // namespace dressup::content

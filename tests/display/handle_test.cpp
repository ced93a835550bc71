#include <gtest/gtest.h>

#include "engine/display/stage.h"
#include "tests/display/fixture.h"

namespace dressup::display {
namespace {

using namespace fixture;

// Ids are handed out per stage, so the same view built first on two stages has the same id on
// both: only the stage tells the two handles apart.
TEST(Handles, NameOneViewOnOneStage) {
  LibraryBuilder b;
  SymbolIndex box = b.box("", 10, 10);
  LibraryPtr lib = b.done();
  Stage first;
  Stage second;
  ViewRef a = first.instantiate(lib, box, first.root(), "box");
  ViewRef c = second.instantiate(lib, box, second.root(), "box");
  ASSERT_EQ(a.id(), c.id());

  EXPECT_NE(a, c);
  EXPECT_NE(first.root(), second.root());
  EXPECT_EQ(a, first.root().child("box"));
  EXPECT_EQ(a.stage(), &first);
  EXPECT_EQ(ViewRef{}, ViewRef{});
  EXPECT_NE(a, ViewRef{});
}

}  // namespace
}  // namespace dressup::display

/*
 * Checks where findPackage looks for a package and what it reports. The program's own folder is
 * tried first, then the listed folders in turn, with relative ones taken from the program's
 * folder. A test puts the package into one or more folders of a scratch tree, runs the search, and
 * compares the folder found, the folders tried or the message.
 */
#include "engine/platform/files/package_lookup.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dressup::platform::findPackage;

// A scratch tree per test:
//   ROOT/bin/          the program's folder
//   ROOT/share/dressup the installed data folder (../share/dressup from bin)
class PackageLookup : public testing::Test {
 protected:
  void SetUp() override {
    // root_ must be set before anything else here, as bin() and data() are built from it. Clearing
    // it first drops what an interrupted run may have left.
    root_ =
        fs::path(testing::TempDir()) /
        ("lookup_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(bin());
    fs::create_directories(data());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path bin() const { return root_ / "bin"; }
  fs::path data() const { return root_ / "share" / "dressup"; }
  static void touch(const fs::path& file) { std::ofstream(file) << "pak"; }

  const std::array<fs::path, 1> relative_{"../share/dressup"};
  fs::path root_;
};

TEST_F(PackageLookup, TheProgramsOwnFolderComesFirst) {
  touch(bin() / "Appli.pak");
  touch(data() / "Appli.pak");
  auto search = findPackage("Appli.pak", bin(), relative_);
  EXPECT_EQ(search.folder, bin());
  // data() holds the package too, yet it is missing from the list: the search ends at the first
  // hit.
  EXPECT_EQ(search.tried, std::vector<fs::path>{bin()});
}

TEST_F(PackageLookup, AnInstalledTreeIsFoundFromTheProgramsFolder) {
  touch(data() / "Appli.pak");
  // The system's base path ends in a separator; the folder found is the plain one.
  auto search = findPackage("Appli.pak", bin().string() + "/", relative_);
  EXPECT_EQ(search.folder, data());
  EXPECT_EQ(search.tried, (std::vector<fs::path>{bin(), data()}));
}

TEST_F(PackageLookup, NothingFoundNamesEveryFolderTriedInOrder) {
  fs::create_directory(bin() / "Appli.pak");  // a folder under the name is no package
  const std::array<fs::path, 2> folders{"../share/dressup", "/nonexistent/dressup"};
  auto search = findPackage("Appli.pak", bin(), folders);
  EXPECT_FALSE(search.found());
  EXPECT_EQ(search.notFoundMessage("Appli.pak"), "no Appli.pak in " + bin().string() + ", " +
                                                     data().string() + " or /nonexistent/dressup");
}

TEST_F(PackageLookup, AFolderListedTwiceIsTriedOnce) {
  // From bin, ../share/dressup leads to the same folder as data(), so two entries and the
  // program's folder give two tried folders, not three.
  const std::array<fs::path, 2> folders{"../share/dressup", data()};
  auto search = findPackage("Appli.pak", bin(), folders);
  EXPECT_EQ(search.tried, (std::vector<fs::path>{bin(), data()}));
  EXPECT_EQ(search.notFoundMessage("Appli.pak"),
            "no Appli.pak in " + bin().string() + " or " + data().string());
}

}  // namespace

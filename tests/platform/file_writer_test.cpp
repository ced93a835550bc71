#include "engine/platform/jpeg/file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace dressup::platform {
namespace {

namespace fs = std::filesystem;

class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file_writer_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      names.insert(fs::relative(entry.path(), folder_).string());
    }
    return names;
  }
  static std::vector<uint8_t> read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  fs::path folder_;
};

TEST_F(FileWriterTest, WritesANewFileWithOrdinaryPermissions) {
  const mode_t old = ::umask(022);
  const std::vector<uint8_t> bytes = {0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9};
  WriteResult r = writeFileAtomically(folder_ / "Brimsel_Game_Print.jpg.jpg", bytes);
  ::umask(old);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(read(folder_ / "Brimsel_Game_Print.jpg.jpg"), bytes);
  EXPECT_EQ(fs::status(folder_ / "Brimsel_Game_Print.jpg.jpg").permissions(), fs::perms(0644));
  EXPECT_EQ(listing(), std::set<std::string>{"Brimsel_Game_Print.jpg.jpg"});
}

TEST_F(FileWriterTest, ReplacesALongerExistingFileWhole) {
  put(folder_ / "a.jpg", std::string(1000, 'x'));
  fs::permissions(folder_ / "a.jpg", fs::perms::owner_read);
  const std::vector<uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(writeFileAtomically(folder_ / "a.jpg", bytes));
  EXPECT_EQ(read(folder_ / "a.jpg"), bytes);
  ASSERT_TRUE(writeFileAtomically(folder_ / "a.jpg", {}));
  EXPECT_TRUE(read(folder_ / "a.jpg").empty());
  EXPECT_EQ(listing(), std::set<std::string>{"a.jpg"});
}

TEST_F(FileWriterTest, FailuresLeaveTheFolderAsItWas) {
  fs::create_directory(folder_ / "pictures");
  put(folder_ / "plain", "not a folder");
  const std::set<std::string> before = listing();
  struct Case {
    std::string name;
    fs::path target;
  };
  const Case cases[] = {
      {"empty path", {}},
      {"folder path without a file name", folder_ / "pictures" / ""},
      {"missing folder", folder_ / "missing" / "a.jpg"},
      {"target is a folder", folder_ / "pictures"},
      {"parent is a file", folder_ / "plain" / "a.jpg"},
  };
  const std::vector<uint8_t> bytes(100, 7);
  for (const Case& c : cases) {
    WriteResult r = writeFileAtomically(c.target, bytes);
    EXPECT_FALSE(r) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    EXPECT_EQ(listing(), before) << c.name;
  }
}

}  // namespace
}  // namespace dressup::platform

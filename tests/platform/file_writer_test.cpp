#include "engine/platform/files/file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace dressup::platform {
namespace {

namespace fs = std::filesystem;

class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so it needs a writable string of our own,
    // which then holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "file_writer_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Names of everything below the folder, relative to it, with subfolders and dot files included,
  // so stray temporaries cannot hide.
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      names.insert(entry.path().lexically_relative(folder_).string());
    }
    return names;
  }
  // A file that cannot be opened also reads as empty, so a test for emptiness needs the listing
  // beside it to show that the file exists.
  static std::vector<uint8_t> read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  fs::path folder_;
};

TEST_F(FileWriterTest, WritesANewFileWithOrdinaryPermissions) {
  // The mask decides the mode of new files: 0666 without 022 is the 0644 expected below. It is put
  // back before the first ASSERT, which could leave the test early.
  const mode_t old = ::umask(022);
  const std::vector<uint8_t> bytes = {0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9};
  WriteResult r = writeFileAtomically(folder_ / "Brimsel_Game_Print.jpg.jpg", bytes);
  ::umask(old);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(read(folder_ / "Brimsel_Game_Print.jpg.jpg"), bytes);
  EXPECT_EQ(fs::status(folder_ / "Brimsel_Game_Print.jpg.jpg").permissions(), fs::perms(0644));
  EXPECT_EQ(listing(), std::set<std::string>{"Brimsel_Game_Print.jpg.jpg"});
}

TEST_F(FileWriterTest, ReplacesALongerExistingFileWholeAndKeepsItsMode) {
  // Far longer than the new content, so writing over the start without cutting the rest would
  // leave a tail of x.
  put(folder_ / "a.jpg", std::string(1000, 'x'));
  fs::permissions(folder_ / "a.jpg", fs::perms(0640));
  const std::vector<uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(writeFileAtomically(folder_ / "a.jpg", bytes));
  EXPECT_EQ(read(folder_ / "a.jpg"), bytes);
  EXPECT_EQ(fs::status(folder_ / "a.jpg").permissions(), fs::perms(0640));
  // No bytes at all is a valid save and leaves an empty file, not an error.
  ASSERT_TRUE(writeFileAtomically(folder_ / "a.jpg", {}));
  EXPECT_TRUE(read(folder_ / "a.jpg").empty());
  EXPECT_EQ(listing(), std::set<std::string>{"a.jpg"});
}

// A link stays a link: the file it names gets the picture, whether it exists yet or not.
TEST_F(FileWriterTest, FollowsSymbolicLinks) {
  fs::create_directory(folder_ / "real");
  put(folder_ / "real" / "old.jpg", "old");
  fs::create_symlink("real/old.jpg", folder_ / "to-old.jpg");
  // This link dangles until the save creates its target. It is absolute, while the other two are
  // relative and resolve from the link's own folder; the last one is a link to a link.
  fs::create_symlink(folder_ / "real" / "new.jpg", folder_ / "to-new.jpg");
  fs::create_symlink("to-old.jpg", folder_ / "to-link.jpg");
  const std::vector<uint8_t> bytes = {4, 5};
  for (const char* link : {"to-old.jpg", "to-new.jpg", "to-link.jpg"}) {
    WriteResult r = writeFileAtomically(folder_ / link, bytes);
    ASSERT_TRUE(r) << link << ": " << r.error;
    EXPECT_TRUE(fs::is_symlink(folder_ / link)) << link;
  }
  EXPECT_EQ(read(folder_ / "real" / "old.jpg"), bytes);
  EXPECT_EQ(read(folder_ / "real" / "new.jpg"), bytes);
  EXPECT_EQ(listing(), (std::set<std::string>{"real", "real/new.jpg", "real/old.jpg", "to-link.jpg",
                                              "to-new.jpg", "to-old.jpg"}));
}

// Names as long as the file system allows: the temporary's name must not be longer.
TEST_F(FileWriterTest, SavesNamesUpToTheFileSystemsLimit) {
  // 255 bytes is the usual limit for one name. A temporary named after the target plus a suffix
  // would pass that limit even though the target itself fits.
  for (size_t length : {248u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".jpg";
    for (int round = 0; round < 2; ++round) {  // new, then replacing
      WriteResult r = writeFileAtomically(folder_ / name, std::vector<uint8_t>(10, 1));
      ASSERT_TRUE(r) << length << ": " << r.error;
    }
  }
  EXPECT_EQ(listing().size(), 2u);
}

// A temporary that a killed save left (its process is gone) goes at the next save.
TEST_F(FileWriterTest, ANextSaveRemovesStaleTemporaries) {
  // The child exits at once and is waited for below, which yields an id whose process is gone.
  // Without the wait it would linger as a zombie and still look alive.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string stale = ".dressup-save-" + std::to_string(child) + "-0badf00d";
  // This id belongs to the running test, so the file counts as a save in progress and has to
  // survive. The notes file shares only the prefix and must survive too.
  const std::string live = ".dressup-save-" + std::to_string(::getpid()) + "-12345678";
  put(folder_ / stale, "half");
  put(folder_ / live, "being written");
  put(folder_ / ".dressup-save-notes", "not ours");
  ASSERT_TRUE(writeFileAtomically(folder_ / "a.jpg", std::vector<uint8_t>{1}));
  EXPECT_EQ(listing(), (std::set<std::string>{".dressup-save-notes", live, "a.jpg"}));
}

// Killed at any moment, a save leaves the old picture or the new one, and nothing else once the
// next save has run.
TEST_F(FileWriterTest, KillsDuringSavesLeaveNothingBehind) {
  // The two pictures differ in both length and content, so a partial or mixed file can equal
  // neither.
  const std::vector<uint8_t> old(1 << 16, 'o'), fresh(1 << 20, 'n');
  ASSERT_TRUE(writeFileAtomically(folder_ / "a.jpg", old));
  // A fixed seed repeats the same delays on each run, though where a kill lands still depends on
  // scheduling.
  std::mt19937 random(7);
  for (int kill = 0; kill < 40; ++kill) {
    const pid_t child = ::fork();
    if (child == 0) {
      // The child never leaves this loop, so it cannot run on into the parent's checks; only the
      // kill ends it. Odd rounds write the new picture and even rounds the old one.
      for (;;) (void)writeFileAtomically(folder_ / "a.jpg", (kill % 2) ? fresh : old);
    }
    ASSERT_GT(child, 0);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::vector<uint8_t> now = read(folder_ / "a.jpg");
    ASSERT_TRUE(now == old || now == fresh) << "kill " << kill << ": " << now.size() << " bytes";
  }
  // The last kill may have left a temporary, and this undisturbed save has to clear it before the
  // listing is checked.
  ASSERT_TRUE(writeFileAtomically(folder_ / "a.jpg", old));
  EXPECT_EQ(listing(), std::set<std::string>{"a.jpg"});
}

TEST_F(FileWriterTest, FailuresLeaveTheFolderAsItWas) {
  fs::create_directory(folder_ / "pictures");
  put(folder_ / "plain", "not a folder");
  put(folder_ / "read-only.jpg", "keep me");
  // Renaming over a file needs permission on the folder only, so the writer has to look at the
  // file's own mode to refuse this one.
  fs::permissions(folder_ / "read-only.jpg", fs::perms(0444));
  // Opening a pipe for writing normally blocks until a reader comes, so a writer that did not
  // refuse pipes could hang here.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0644), 0);
  fs::create_symlink("pipe", folder_ / "to-pipe");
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
      {"read-only file", folder_ / "read-only.jpg"},
      {"pipe", folder_ / "pipe"},
      {"link to a pipe", folder_ / "to-pipe"},
      {"name too long", folder_ / (std::string(300, 'n') + ".jpg")},
  };
  const std::vector<uint8_t> bytes(100, 7);
  for (const Case& c : cases) {
    WriteResult r = writeFileAtomically(c.target, bytes);
    EXPECT_FALSE(r) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    EXPECT_EQ(listing(), before) << c.name;
  }
  EXPECT_EQ(::access((folder_ / "read-only.jpg").c_str(), F_OK), 0);
  // The listing compares names alone; a regular file put in the pipe's place would pass it, so the
  // type is checked too.
  EXPECT_TRUE(fs::is_fifo(folder_ / "pipe"));
}

// A folder that takes no new file (a shared folder, say) holding a file that the player may write:
// the picture goes into that file. Run as a user without privileges, for whom permissions hold.
TEST_F(FileWriterTest, WritesInPlaceWhereTheFolderIsReadOnly) {
  const fs::path shared = folder_ / "shared";
  fs::create_directory(shared);
  put(shared / "a.jpg", std::string(5000, 'x'));
  const bool root = ::geteuid() == 0;
  // Root ignores permission bits, so under root the child switches to an unprivileged id, which
  // must then own the file to be able to write it.
  const uid_t user = root ? 65534 : ::geteuid();
  if (root) {
    ASSERT_EQ(::chown((shared / "a.jpg").c_str(), user, user), 0);
    // mkdtemp makes the folder accessible to its owner only; the other user could not even reach
    // the shared folder inside it.
    fs::permissions(folder_, fs::perms(0755));
  }
  fs::permissions(shared / "a.jpg", fs::perms(0644));
  fs::permissions(shared, fs::perms(0555));
  // The child reports through its exit status, since gtest failures recorded in a forked process
  // do not reach the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group.
    if (root && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(3);
    WriteResult r = writeFileAtomically(shared / "a.jpg", std::vector<uint8_t>{1, 2, 3});
    if (!r) std::fprintf(stderr, "%s\n", r.error.c_str());
    // With no existing file to write into, the read-only folder leaves no way to save, so this one
    // must fail.
    WriteResult refused = writeFileAtomically(shared / "b.jpg", std::vector<uint8_t>{1});
    ::_exit(r && !refused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Write permission returns before the assertions, so TearDown can empty the folder even if one
  // of them fails.
  fs::permissions(shared, fs::perms(0755));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read(shared / "a.jpg"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(listing(), (std::set<std::string>{"shared", "shared/a.jpg"}));
}

// A change of owner clears the set-id bits, so the mode is set after the owner.
TEST_F(FileWriterTest, ReplacingKeepsTheSetIdBits) {
  put(folder_ / "tool", "old");
  ASSERT_EQ(::chmod((folder_ / "tool").c_str(), 06755), 0);
  ASSERT_TRUE(writeFileAtomically(folder_ / "tool", std::vector<uint8_t>{1, 2}));
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / "tool").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 06755u);
}

// Another program creates the file while a save of a new one is under way: its file stays, with
// its mode, and the save says why it did not happen.
TEST_F(FileWriterTest, AFileThatAppearsMeanwhileIsNeverReplaced) {
  const fs::path target = folder_ / "a.jpg";
  const std::vector<uint8_t> ours(1 << 18, 'n');
  const mode_t old = ::umask(022);
  std::mt19937 random(27);
  int raced = 0, refused = 0;
  for (int round = 0; round < 150; ++round) {
    ::unlink(target.c_str());
    const pid_t other = ::fork();
    if (other == 0) {
      ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
      const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      ::_exit(fd >= 0 ? 0 : 1);
    }
    ASSERT_GT(other, 0);
    (void)random();
    const WriteResult r = writeFileAtomically(target, ours);
    int status = 0;
    ::waitpid(other, &status, 0);
    const bool theirs = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    if (theirs && r) {
      // Only a file the writer saw before it began may be replaced, and it keeps its mode.
      ++raced;
      EXPECT_EQ(info.st_mode & 0777, 0600u) << "round " << round << ": their file was replaced";
    }
    if (!r) {
      ++refused;
      EXPECT_NE(r.error.find("appeared while it was being saved"), std::string::npos) << r.error;
      EXPECT_EQ(info.st_size, 0) << "round " << round;
    }
  }
  ::umask(old);
  EXPECT_GT(refused, 0) << "the race was never met (" << raced << " replaced after a look)";
  EXPECT_EQ(listing(), std::set<std::string>{"a.jpg"});
}

// Saves into a read-only folder, killed at any moment, never leave new bytes followed by old
// ones; a finished one says it was written in place.
TEST_F(FileWriterTest, WritingInPlaceNeverMixesNewAndOldBytes) {
  const fs::path shared = folder_ / "shared";
  fs::create_directory(shared);
  put(shared / "a.jpg", "old");
  const bool root = ::geteuid() == 0;
  const uid_t user = root ? 65534 : ::geteuid();
  if (root) {
    ASSERT_EQ(::chown((shared / "a.jpg").c_str(), user, user), 0);
    fs::permissions(folder_, fs::perms(0755));
  }
  fs::permissions(shared, fs::perms(0555));
  // Saves alternate between a long picture of one byte and a short one of another.
  const std::vector<uint8_t> longer(4 << 20, 'o'), shorter(1 << 20, 'n');
  std::mt19937 random(5);
  for (int kill = 0; kill < 30; ++kill) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (root && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(3);
      for (int i = 0;; ++i) {
        const WriteResult r = writeFileAtomically(shared / "a.jpg", i % 2 ? shorter : longer);
        if (!r || !r.inPlace) ::_exit(1);
      }
    }
    ASSERT_GT(child, 0);
    ::usleep(std::uniform_int_distribution<useconds_t>(1000, 30000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(WIFEXITED(status)) << "a save failed or was not in place";
    const std::vector<uint8_t> now = read(shared / "a.jpg");
    // Killed before its first save got anywhere (a slow start under a sanitizer), the child left
    // the old picture as it was.
    if (now.empty() || now == std::vector<uint8_t>{'o', 'l', 'd'}) continue;
    const auto other = std::find_if(now.begin(), now.end(), [&](uint8_t b) { return b != now[0]; });
    ASSERT_TRUE(other == now.end()) << "kill " << kill << ": " << (other - now.begin()) << " '"
                                    << now[0] << "' then '" << *other << "'";
  }
  fs::permissions(shared, fs::perms(0755));
}

}  // namespace
}  // namespace dressup::platform

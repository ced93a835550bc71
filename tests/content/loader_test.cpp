/*
 * Checks that a load reports one outcome, a library or an error text, and reports it as an event
 * on the loop instead of during the call. A test hands the two callbacks of an Outcome to loadFile
 * or loadBytes, sees that nothing has come yet, runs the loop and looks at what was recorded.
 * Stage, loop and a temporary folder are made afresh for each test. The memory test differs: it
 * calls readPackageFile directly, in a child process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/content/contract.h"
#include "engine/content/loader.h"
#include "engine/display/loop.h"
#include "tests/content/fixture.h"

namespace dressup::content {
namespace {

namespace fx = fixture;
namespace fs = std::filesystem;

// Records the one outcome a load must deliver, and when it came.
struct Outcome {
  display::LibraryPtr library;
  // Optional, so that a failure with an empty message still differs from no failure.
  std::optional<std::string> error;
  // Counted by both callbacks, so a second outcome of either kind shows up.
  int calls = 0;

  // The callback holds a pointer to this object, which must therefore stay in place until the loop
  // has delivered the outcome.
  OnLoaded onLoaded() {
    return [this](display::LibraryPtr l) {
      ++calls;
      library = std::move(l);
    };
  }
  OnLoadFailed onFailed() {
    return [this](const std::string& e) {
      ++calls;
      error = e;
    };
  }
};

class LoaderTest : public ::testing::Test {
 protected:
  // The folder carries the test's name, so different tests running at once do not touch each
  // other's files.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("content_loader_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The outcome must not arrive during the call, and must arrive once the loop runs.
  void expectLater(Outcome& outcome) {
    EXPECT_EQ(outcome.calls, 0) << "the outcome arrived during the call";
    // Advancing to the present time runs what is already due without moving the clock.
    loop_.advanceTo(loop_.now());
    EXPECT_EQ(outcome.calls, 1);
  }

  fs::path dir_;
  display::Stage stage_;
  // Initialised from stage_, so it must stay declared after it.
  display::EventLoop loop_{stage_};
};

TEST_F(LoaderTest, FileLoadsAsALaterEvent) {
  const fs::path path = write("Appli.pak", fx::pack(fx::scenePackage()));
  Outcome outcome;
  // The empty braces stand where ContractBreachIsALoadFailure passes a contract; without one, the
  // package alone decides.
  loadFile(loop_, path, {}, outcome.onLoaded(), outcome.onFailed());
  expectLater(outcome);
  ASSERT_TRUE(outcome.library) << outcome.error.value_or("");
  EXPECT_EQ(outcome.library->symbols[outcome.library->root].className, "Scene");
}

TEST_F(LoaderTest, BytesLoadAsALaterEvent) {
  Outcome outcome;
  loadBytes(loop_, fx::pack(fx::scenePackage()), {}, outcome.onLoaded(), outcome.onFailed());
  expectLater(outcome);
  EXPECT_TRUE(outcome.library);
}

TEST_F(LoaderTest, BadFilesFailAsALaterEvent) {
  std::vector<uint8_t> good = fx::pack(fx::scenePackage());
  const fs::path huge = write("huge.pak", {});
  fs::resize_file(huge, uintmax_t{3} << 30);  // sparse: no room taken
  // Opening a FIFO to read blocks until a writer comes, so the loader has to look at the file type
  // first or this test would hang.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.pak").c_str(), 0644), 0);
  const struct {
    const char* name;
    fs::path path;
    const char* reason;
  } cases[] = {
      {"missing", dir_ / "nothing.pak", "No such file or directory"},
      {"a folder", dir_, "not a regular file"},
      {"a FIFO", dir_ / "pipe.pak", "not a regular file"},
      {"too large", huge, "it is 3221225472 bytes, larger than the limit of 268435456 bytes"},
      {"empty", write("empty.pak", {}), "the package is empty"},
      {"truncated", write("cut.pak", {good.begin(), good.begin() + good.size() / 2}),
       "the package is damaged"},
      {"not a package", write("text.pak", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}),
       "the package is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome;
    loadFile(loop_, c.path, {}, outcome.onLoaded(), outcome.onFailed());
    expectLater(outcome);
    EXPECT_FALSE(outcome.library);
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(outcome.error->find(c.path.string()), std::string::npos) << *outcome.error;
    EXPECT_NE(outcome.error->find(c.reason), std::string::npos) << *outcome.error;
  }
}

// A file known to be too large costs no memory: it is refused by its size.
TEST_F(LoaderTest, ATooLargeFileIsRefusedBeforeItIsRead) {
  const fs::path huge = write("huge.pak", {});
  fs::resize_file(huge, uintmax_t{3} << 30);
  // ru_maxrss is a peak and never falls, so memory used earlier in this process could hide the
  // growth. The child takes its own readings.
  const pid_t child = ::fork();
  if (child == 0) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const LoadResult result = readPackageFile(huge);
    ::getrusage(RUSAGE_SELF, &after);
    // Linux gives ru_maxrss in kilobytes, so the limit below is 16 MiB, far less than the 3 GiB
    // file. Leaving by _exit skips the test framework's cleanup in the child, which would
    // otherwise remove the folder the parent still uses.
    const long grewKb = after.ru_maxrss - before.ru_maxrss;
    std::fprintf(stderr, "peak memory grew by %ld kB\n", grewKb);
    ::_exit(!result && grewKb < 16 * 1024 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit status and counts as a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LoaderTest, BadBytesFailAsALaterEvent) {
  Outcome outcome;
  loadBytes(loop_, {1, 2, 3}, {}, outcome.onLoaded(), outcome.onFailed());
  expectLater(outcome);
  EXPECT_FALSE(outcome.library);
  EXPECT_TRUE(outcome.error);
}

TEST_F(LoaderTest, ContractBreachIsALoadFailure) {
  std::vector<std::string> errors;
  const std::optional<Contract> keeps =
      parseContract("root Scene\nclass Doll states=3\n", "contract.txt", errors);
  const std::optional<Contract> breaks =
      parseContract("root Scene\nclass Doll states=4\nsound Jingle\n", "contract.txt", errors);
  ASSERT_TRUE(keeps && breaks) << testing::PrintToString(errors);

  Outcome kept, broken;
  // The contract is passed by pointer and stays owned by the optional above, which outlives the
  // run of the loop.
  loadBytes(loop_, fx::pack(fx::scenePackage()), {&*keeps}, kept.onLoaded(), kept.onFailed());
  loadBytes(loop_, fx::pack(fx::scenePackage()), {&*breaks}, broken.onLoaded(), broken.onFailed());
  // One run delivers both pending loads.
  loop_.advanceTo(loop_.now());
  EXPECT_TRUE(kept.library) << kept.error.value_or("");
  ASSERT_TRUE(broken.error);
  EXPECT_FALSE(broken.library);
  // Both breaches must stand in the one error text, each with its own line.
  EXPECT_NE(broken.error->find("contract.txt:2: class Doll: has 3 states, not 4"),
            std::string::npos)
      << *broken.error;
  EXPECT_NE(broken.error->find("contract.txt:3: the package has no sound 'Jingle'"),
            std::string::npos)
      << *broken.error;
}

}  // namespace
}  // namespace dressup::content

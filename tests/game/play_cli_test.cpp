// The play program as a user runs it: a command script on standard input, lines on standard output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the line is not
// scanned. An empty prefix matches every line.
bool startsWith(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0;
}

// Standard error and the exit status are dropped, so a refused option, a killed run and a silent
// run all come back as an empty or short list. The options go into the shell command unquoted: one
// string can carry several arguments, split at spaces.
std::vector<std::string> runPlay(const std::string& options, const std::string& script) {
  // The process id and the test name keep scripts of tests running side by side apart. The current
  // test info is null outside a running test, so this must be called from a test body.
  auto input = std::filesystem::temp_directory_path() /
               ("dressup-play-cli-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  // The unnamed stream closes at the end of this statement, so the script is flushed to disk
  // before the shell opens it.
  std::ofstream(input) << script;
  // A hung `play` fails its test instead of holding the suite.
  std::string command = "timeout -s KILL 120 " + std::string(DRESSUP_TEST_PLAY) + " " + options +
                        " < " + input.string() + " 2>/dev/null";
  std::vector<std::string> lines;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return lines;
  char buffer[4096];
  std::string line;
  // One read takes at most 4095 characters, so a longer line arrives in pieces and is joined until
  // its newline comes. A last piece without a newline is not returned.
  while (fgets(buffer, sizeof buffer, out)) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  // This waits for the command to end, so the script is removed only once nobody reads it.
  pclose(out);
  std::filesystem::remove(input);
  return lines;
}

TEST(PlayProgram, RunsAScriptOnTheRealGame) {
  auto picture = std::filesystem::temp_directory_path() /
                 ("dressup-play-cli-" + std::to_string(getpid()) + ".jpg");
  std::string script =
      "# the intro\n"
      "fit\n"
      "get play_stop\n"
      "click mySoundButton\n"
      "audio\n"
      "get no/such/view\n"
      "dance\n"
      "press main_menu/tops01\n"
      "press play_button/play_bt\n"
      "get scenario/body\n"
      "press main_menu/tops_bt\n"
      "drag main_menu/tops12 225 300\n"
      "get scenario/body/tops\n"
      "press other_menu/shuffle_bt\n"
      "get scenario/body/tops\n"
      "get scenario/body/bottoms\n"
      "press other_menu/done_bt\n"
      "picture " +
      picture.string() +
      "\n"
      "advance 40000\n"
      "ads\n"
      "key back\n"
      "app\n"
      "key menu\n"
      "app\n";
  std::vector<std::string> lines =
      runPlay("--content " DRESSUP_TEST_APPLI_PAK " --screen 960x544 --random 0.62", script);
  ASSERT_EQ(lines.size(), 17u);
  // The 64-pixel band leaves 480 of the 544 rows: 480 / 600 = 0.8, and 960 / 800 = 1.2.
  EXPECT_EQ(lines[0], "fit x=0 y=64 scaleX=1.2 scaleY=0.8");
  EXPECT_TRUE(startsWith(lines[1], "play_stop state=1/2 visible=1 x=40 y=40")) << lines[1];
  EXPECT_EQ(lines[2], "0 play TitleMusic pos=0 loops=9999");
  EXPECT_EQ(lines[3], "0 volume 0");
  EXPECT_EQ(lines[4], "error: no view no/such/view");
  EXPECT_EQ(lines[5], "error: unknown command dance");
  EXPECT_EQ(lines[6], "error: covered");  // the wardrobe is hidden on the intro
  EXPECT_TRUE(startsWith(
      lines[7], "scenario/body state=1/1 visible=1 x=225 y=120 scaleX=1 scaleY=1 ct=1,1,1,"))
      << lines[7];
  EXPECT_TRUE(startsWith(lines[8], "scenario/body/tops state=3/100 visible=1 x=0 y=0 "))
      << lines[8];
  EXPECT_NE(lines[8].find(" ct=1,1,1,1,100,0,0,0 "), std::string::npos) << lines[8];
  EXPECT_TRUE(startsWith(lines[9], "scenario/body/tops state=62/100"))
      << lines[9];  // 0.62, then the fallback
  EXPECT_TRUE(startsWith(lines[10], "scenario/body/bottoms state=60/100")) << lines[10];
  EXPECT_EQ(lines[11].rfind(
                "picture " + picture.string() + " default=Brimsel_Game_Print.jpg.jpg bytes=", 0),
            0u)
      << lines[11];
  EXPECT_TRUE(std::filesystem::exists(picture));
  EXPECT_EQ(lines[12], "0 setup " TEST_BANNER_ID);
  EXPECT_EQ(lines[13], "0 banner adaptive_smart center top");
  // The script's single advance of 40000 just reaches the first interstitial, so no later one is
  // listed.
  EXPECT_EQ(lines[14], "40000 interstitial " TEST_INTERSTITIAL_ID " show=1");
  EXPECT_EQ(lines[15], "app running");
  EXPECT_EQ(lines[16], "app quit");
  std::filesystem::remove(picture);
}

// The script's `app` prints a line whenever the program gets as far as running it, so empty output
// shows that the options stopped it.
TEST(PlayProgram, RefusesBadOptions) {
  EXPECT_TRUE(runPlay("--screen 12", "app\n").empty());
  EXPECT_TRUE(runPlay("--probe maybe", "app\n").empty());
}

// Help goes to standard output with status 0; a mistake says what it was, with status 2.
TEST(PlayProgram, HelpAndMistakesEndWithTheirStatus) {
  struct Case {
    const char* options;
    int status;
    const char* says;
  };
  for (const Case& c : {Case{"--help", 0, "--content"}, Case{"--bogus", 2, "--bogus"},
                        Case{"--screen", 2, "--screen"}, Case{"stray", 2, "stray"},
                        Case{"--host moon", 2, "--host takes standalone or browser"}}) {
    // Both streams are joined, so the expected words are found on either one, and the echo adds
    // the program's status as text. Empty input ends a run that starts against expectation.
    const std::string command =
        std::string(DRESSUP_TEST_PLAY) + " " + c.options + " </dev/null 2>&1; echo status=$?";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_TRUE(out);
    std::string text;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, out)) text += buffer;
    pclose(out);
    // The newline is part of the match, so that status 2 is not found in, say, status=20.
    EXPECT_NE(text.find("status=" + std::to_string(c.status) + "\n"), std::string::npos)
        << c.options << ": " << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << c.options << ": " << text;
  }
}

// A shot is written whole or not at all: a FIFO or a device is refused at once, and a `play`
// killed while it writes leaves the earlier shot as it was.
TEST(PlayProgram, ShotsAreWholeOrNothing) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dressup-play-shot-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string options = "--content " DRESSUP_TEST_APPLI_PAK " --screen 960x544";
  const std::filesystem::path fifo = folder / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // With nothing reading the pipe, a write into it would block for ever.
  for (const std::string& target : {fifo.string(), std::string("/dev/null")}) {
    const std::vector<std::string> lines = runPlay(options, "shot " + target + "\n");
    // A blocked write would be killed by the timeout in runPlay and leave no lines, which ends the
    // test here before lines[0] is read.
    ASSERT_EQ(lines.size(), 1u) << target;
    EXPECT_TRUE(startsWith(lines[0], "error: could not write " + target + ": ")) << lines[0];
    EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
  }

  const std::filesystem::path shot = folder / "shot.png";
  // A shot that succeeds prints nothing.
  ASSERT_EQ(runPlay(options, "shot " + shot.string() + "\n"), std::vector<std::string>{});
  // A missing file reads as an empty string, so a lost shot also differs from the good one.
  const auto bytesOf = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  const std::string good = bytesOf(shot);
  ASSERT_GT(good.size(), 1000u);
  std::string script;
  // Every command draws the same unchanged screen to the same path, so a finished rewrite has the
  // same bytes as the first shot and any difference means a torn file.
  for (int i = 0; i < 400; ++i) script += "shot " + shot.string() + "\n";
  const std::filesystem::path input = folder / "script.txt";
  std::ofstream(input) << script;
  // The fixed seed repeats the same series of delays on each run, while the twenty rounds still
  // differ from one another.
  std::mt19937 random(11);
  for (int kill = 0; kill < 20; ++kill) {
    // Forking directly, without a shell or `timeout` between, makes the child's id that of `play`
    // itself, so the signal hits the writer.
    const pid_t child = ::fork();
    if (child == 0) {
      const int in = ::open(input.c_str(), O_RDONLY);
      const int null = ::open("/dev/null", O_WRONLY);
      // The child leaves through _exit, which skips the exit handlers and buffered output it
      // inherited from the test program.
      if (in < 0 || null < 0) ::_exit(126);
      ::dup2(in, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execl(DRESSUP_TEST_PLAY, "play", "--content", DRESSUP_TEST_APPLI_PAK, "--screen", "960x544",
              nullptr);
      ::_exit(127);
    }
    // This must come before the signal: a failed fork gives -1, and kill(-1, SIGKILL) would hit
    // every process the user may signal.
    ASSERT_GT(child, 0);
    // Past the start-up, into the shots.
    ::usleep(std::uniform_int_distribution<useconds_t>(300'000, 900'000)(random));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for, so nothing is writing any more when the file is read.
    ASSERT_EQ(bytesOf(shot), good) << "kill " << kill;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

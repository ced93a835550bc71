// The renderer probe's child: answers that are whole, clipped, damaged, missing or late, and a
// child that dies or hangs. Whatever it does, the parent gets the facts or none, and no child
// of the test is left behind, running or unreaped.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/sdl/presenter_choice.h"
#include "engine/platform/sdl/renderer_probe.h"
#include "engine/platform/sdl/screen_presenter.h"
#include "engine/platform/sdl/sdl_handles.h"
#include "tests/platform/presenter_opening.h"

namespace dressup::platform::sdl {
namespace {

using namespace std::chrono_literals;

// Written from the child, which has no test to fail: a pipe closed early ends it.
void put(int fd, const std::string& bytes) {
  if (::write(fd, bytes.data(), bytes.size()) < 0) ::_exit(1);
}

// No child at all: none running, none left unreaped.
bool noChildren() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

const RendererFacts kFacts{"opengl", SDL_RENDERER_ACCELERATED, "llvmpipe (LLVM 15.0.6, 256 bits)"};

TEST(RendererProbeTest, TheChildsFactsArriveWholeOrNotAtAll) {
  const std::string whole = encodeRendererFacts(kFacts);
  struct Case {
    const char* name;
    std::function<void(int)> child;
    std::optional<RendererFacts> expected;
  };
  const std::vector<Case> cases = {
      {"whole", [&](int fd) { put(fd, whole); }, kFacts},
      // Answered, then stuck (tearing its context down): the answer is taken at once.
      {"whole, then hangs",
       [&](int fd) {
         put(fd, whole);
         ::pause();
       },
       kFacts},
      {"in pieces",
       [&](int fd) {
         for (char c : whole) {
           put(fd, std::string(1, c));
           ::usleep(100);
         }
       },
       kFacts},
      {"nothing", [](int) {}, std::nullopt},
      {"cut short", [&](int fd) { put(fd, whole.substr(0, whole.size() - 1)); }, std::nullopt},
      {"garbled", [](int fd) { put(fd, "\x01\xff renderer?\n"); }, std::nullopt},
      {"flags not a number", [](int fd) { put(fd, "name opengl\nflags 2x\ngl llvmpipe\nend\n"); },
       std::nullopt},
      {"flags out of range", [](int fd) { put(fd, "name opengl\nflags 4294967296\ngl \nend\n"); },
       std::nullopt},
      {"no name", [](int fd) { put(fd, "name \nflags 1\ngl \nend\n"); }, std::nullopt},
      {"more after the end", [&](int fd) { put(fd, whole + "name x\n"); }, std::nullopt},
      {"endless",
       [](int fd) {
         const std::string line = "gl " + std::string(200, 'x') + "\n";
         for (;;) put(fd, line);
       },
       std::nullopt},
      {"dies", [](int) { ::raise(SIGKILL); }, std::nullopt},
      {"hangs", [](int) { ::pause(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RendererProbe probe = RendererProbe::start(c.child);
    ASSERT_TRUE(probe.pending());
    EXPECT_EQ(probe.answer(500ms), c.expected);
    EXPECT_TRUE(noChildren());
    EXPECT_FALSE(probe.answer(500ms)) << "a second answer";
  }
}

// Names and GL strings are clipped to a bounded answer, and control characters in them cannot
// break its lines.
TEST(RendererProbeTest, LongOrOddFactsAreClippedToAnAnswerThatReadsBack) {
  const RendererFacts odd{std::string(100, 'n'), 0xffffffffu,
                          "two\nlines\tand " + std::string(400, 'g')};
  const std::string answer = encodeRendererFacts(odd);
  EXPECT_LE(answer.size(), RendererProbe::kMaxAnswerBytes);
  const std::optional<RendererFacts> back = decodeRendererFacts(answer);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, std::string(64, 'n'));
  EXPECT_EQ(back->flags, 0xffffffffu);
  EXPECT_EQ(back->gl.substr(0, 15), "two?lines?and g");
  EXPECT_EQ(back->gl.size(), 256u);
}

TEST(RendererProbeTest, AProbeDroppedUnansweredEndsItsChild) {
  {
    RendererProbe probe = RendererProbe::start([](int) { ::pause(); });
  }
  EXPECT_TRUE(noChildren());
  // Moved over a pending one, the old child is ended as well.
  RendererProbe probe = RendererProbe::start([](int) { ::pause(); });
  probe = RendererProbe::start([](int) { ::pause(); });
  probe = RendererProbe();
  EXPECT_TRUE(noChildren());
}

// On SDL's dummy driver, whose renderer is SDL's software one: the child's answer is used, and
// a child that answers nothing useful leaves the question to the game, with the same way chosen.
TEST(RendererProbeTest, ThePresenterTakesTheChildsAnswerElseAsksItself) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  struct Case {
    const char* name;
    RendererProbe (*start)();
    bool asked;
  };
  const Case cases[] = {
      {"the real child", [] { return RendererProbe::start(); }, true},
      {"a garbled answer", [] { return RendererProbe::start([](int fd) { put(fd, "name"); }); },
       false},
      {"no child", [] { return RendererProbe(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RendererProbe probe = c.start();  // before SDL starts here, as the desktop does
    SubsystemGuard video(SDL_INIT_VIDEO);
    ASSERT_TRUE(video) << SDL_GetError();
    WindowHandle window(SDL_CreateWindow("test", 0, 0, 200, 150, 0));
    ASSERT_TRUE(window) << SDL_GetError();
    std::string choice, error;
    auto presenter = testing::openShowingOnce(window.get(), std::move(probe), choice, error);
    ASSERT_TRUE(presenter) << error;
    EXPECT_NE(choice.find("the window surface, drawn in place"), std::string::npos) << choice;
    EXPECT_NE(choice.find("renderer software draws in software"), std::string::npos) << choice;
    EXPECT_EQ(choice.find("asked in a child process") != std::string::npos, c.asked) << choice;
    EXPECT_TRUE(noChildren());
  }
}

}  // namespace
}  // namespace dressup::platform::sdl

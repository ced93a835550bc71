#pragma once

// Which renderer SDL picks on this display, asked in a short-lived child process. Making a GL
// renderer loads the GL driver, and a software one (Mesa's llvmpipe) keeps tens of MiB mapped
// for the rest of the process even once the renderer is gone; asked in a child, only the child
// maps it, and the game maps it only when it will draw with it. In a browser there is no child:
// nothing is started and the answer is always none.

#include <SDL.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/sdl/unique_fd.h"

namespace dressup::platform::sdl {

// What a renderer says of itself. Facts only: what follows from them is the presenter's call.
struct RendererFacts {
  std::string name;  // SDL's name for it ("opengl", "software", ...)
  Uint32 flags = 0;  // SDL_RendererInfo's flags
  std::string gl;    // the GL driver's renderer string where it draws with GL, else empty

  bool operator==(const RendererFacts&) const = default;
};

// The facts of a renderer made in this process.
RendererFacts rendererFacts(SDL_Renderer* renderer);

// The facts as the child writes them, and back. Fields are clipped to fixed lengths and control
// characters replaced, so an answer is small and one line per field; reading takes only an
// answer of exactly that form, whole.
std::string encodeRendererFacts(const RendererFacts& facts);
std::optional<RendererFacts> decodeRendererFacts(std::string_view answer);

class RendererProbe {
 public:
  // The answer is at most this long; the reader stops after it.
  static constexpr size_t kMaxAnswerBytes = 512;

  // Starts the child. Call it before SDL_Init, so that the child opens a display connection of
  // its own, and before the process starts any thread: after fork() the child runs SDL and the
  // GL driver, which is sound only where the parent had one thread. Where fork or the pipe fails
  // nothing is pending, and answer() says none.
  static RendererProbe start();
  // The same with the child's work given: `ask` writes an answer to the descriptor (tests use it
  // for children that answer badly or not at all). The child ends when it returns.
  static RendererProbe start(std::function<void(int answerFd)> ask);

  RendererProbe() = default;
  ~RendererProbe() { finish(); }
  RendererProbe(RendererProbe&& o) noexcept;
  RendererProbe& operator=(RendererProbe&& o) noexcept;
  RendererProbe(const RendererProbe&) = delete;
  RendererProbe& operator=(const RendererProbe&) = delete;

  bool pending() const { return child_ > 0; }

  // Reads what the child has written so far without waiting; true once answer() would not
  // wait: the whole answer is in, or the child has gone without one (or there is no child).
  bool ready();

  // Waits up to `timeout` for the child's answer; none where there is no child, it ended
  // without a whole answer or did not give one in time. The child is reaped (ended first where
  // it is still running) before this returns; a second call says none.
  std::optional<RendererFacts> answer(std::chrono::milliseconds timeout);

 private:
  RendererProbe(pid_t child, UniqueFd answer) : child_(child), answer_(std::move(answer)) {}
  // Reads for up to `timeoutMs` (0: only what is there); true once nothing more will come.
  bool read(int timeoutMs);
  void finish();

  pid_t child_ = -1;
  UniqueFd answer_;
  std::string got_;    // the answer as far as it came
  bool over_ = false;  // the whole answer is in, or the child has closed its end
};

}  // namespace dressup::platform::sdl

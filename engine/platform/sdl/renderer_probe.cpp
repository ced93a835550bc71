#include "engine/platform/sdl/renderer_probe.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <utility>

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/platform/sdl/sdl_handles.h"

namespace dressup::platform::sdl {
namespace {

constexpr size_t kMaxNameBytes = 64, kMaxGlBytes = 256;
constexpr std::string_view kEnd = "end\n";

bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

std::string clipped(std::string_view value, size_t max) {
  std::string out(value.substr(0, max));
  for (char& c : out)
    if (isControl(c)) c = '?';
  return out;
}

// Takes "KEY VALUE\n" off the front of `rest`; none where it is not there or VALUE is too long
// or holds a control character.
std::optional<std::string_view> field(std::string_view& rest, std::string_view key, size_t max) {
  if (rest.substr(0, key.size()) != key || rest.substr(key.size(), 1) != " ") return std::nullopt;
  rest.remove_prefix(key.size() + 1);
  const size_t end = rest.find('\n');
  if (end == std::string_view::npos || end > max) return std::nullopt;
  const std::string_view value = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  for (char c : value)
    if (isControl(c)) return std::nullopt;
  return value;
}

#if !defined(__EMSCRIPTEN__)
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The child's work: the renderer SDL picks for a hidden one-pixel window, as the game window
// would get it (the environment and the hints set so far are the parent's).
void askSdl(int answerFd) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
  WindowHandle window(SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                       SDL_WINDOW_HIDDEN));
  if (!window) return;
  RendererHandle renderer(SDL_CreateRenderer(window.get(), -1, 0));
  if (!renderer) return;
  writeAll(answerFd, encodeRendererFacts(rendererFacts(renderer.get())));
  // The process ends here and its window and renderer with it: taking the GL context down first
  // would only keep the child longer.
  ::_exit(0);
}
#endif

}  // namespace

RendererFacts rendererFacts(SDL_Renderer* renderer) {
  RendererFacts facts;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return facts;
  facts.name = info.name ? info.name : "";
  facts.flags = info.flags;
  if (facts.name.rfind("opengl", 0) != 0) return facts;
  // The GL driver's own name, from the context the renderer made current.
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  if (name) facts.gl = reinterpret_cast<const char*>(name);
  return facts;
}

std::string encodeRendererFacts(const RendererFacts& facts) {
  return "name " + clipped(facts.name, kMaxNameBytes) + "\nflags " + std::to_string(facts.flags) +
         "\ngl " + clipped(facts.gl, kMaxGlBytes) + "\n" + std::string(kEnd);
}

std::optional<RendererFacts> decodeRendererFacts(std::string_view answer) {
  std::string_view rest = answer;
  const auto name = field(rest, "name", kMaxNameBytes);
  const auto flags = field(rest, "flags", 10);
  const auto gl = field(rest, "gl", kMaxGlBytes);
  if (!name || !flags || !gl || name->empty() || rest != kEnd) return std::nullopt;
  RendererFacts facts{std::string(*name), 0, std::string(*gl)};
  const char* last = flags->data() + flags->size();
  const auto [end, ec] = std::from_chars(flags->data(), last, facts.flags);
  if (flags->empty() || ec != std::errc() || end != last) return std::nullopt;
  return facts;
}

RendererProbe::RendererProbe(RendererProbe&& o) noexcept
    : child_(std::exchange(o.child_, -1)),
      answer_(std::move(o.answer_)),
      got_(std::move(o.got_)),
      over_(std::exchange(o.over_, false)) {}

RendererProbe& RendererProbe::operator=(RendererProbe&& o) noexcept {
  if (this != &o) {
    finish();
    child_ = std::exchange(o.child_, -1);
    answer_ = std::move(o.answer_);
    got_ = std::move(o.got_);
    over_ = std::exchange(o.over_, false);
  }
  return *this;
}

#if defined(__EMSCRIPTEN__)

RendererProbe RendererProbe::start() {
  return {};
}
RendererProbe RendererProbe::start(std::function<void(int)>) {
  return {};
}
bool RendererProbe::ready() {
  return true;
}
std::optional<RendererFacts> RendererProbe::answer(std::chrono::milliseconds) {
  return std::nullopt;
}
void RendererProbe::finish() {}

#else

RendererProbe RendererProbe::start() {
  return start(askSdl);
}

RendererProbe RendererProbe::start(std::function<void(int)> ask) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    readEnd.reset();
    ask(writeEnd.get());
    // Nothing of the parent's runs in the child: no exit handlers, no destructors, no flush of
    // stdio buffers it holds.
    ::_exit(0);
  }
  // The child now holds the only write end: its end reads as the end of the answer.
  writeEnd.reset();
  ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
  return RendererProbe(pid, std::move(readEnd));
}

bool RendererProbe::read(int timeoutMs) {
  int wait = timeoutMs;
  while (!over_) {
    if (got_.size() > kMaxAnswerBytes || got_.ends_with("\n" + std::string(kEnd))) {
      over_ = true;
      break;
    }
    pollfd p{answer_.get(), POLLIN, 0};
    const int polled = ::poll(&p, 1, wait);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    wait = 0;  // past the first bytes, only what is there already
    char buffer[256];
    const ssize_t n = ::read(answer_.get(), buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      over_ = true;  // the child has gone: what came is all there is
      break;
    }
    got_.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool RendererProbe::ready() {
  return !pending() || read(0);
}

std::optional<RendererFacts> RendererProbe::answer(std::chrono::milliseconds timeout) {
  if (!pending()) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (read(static_cast<int>(std::clamp<long long>(left, 0, INT_MAX))) || left <= 0) break;
  }
  std::string got = std::move(got_);
  finish();
  return decodeRendererFacts(got);
}

void RendererProbe::finish() {
  answer_.reset();
  got_.clear();
  over_ = false;
  if (child_ <= 0) return;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(child_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) {
    // Still running, hung or past its answer: it has nothing more to say. Unreaped, its id
    // cannot have gone to another process.
    ::kill(child_, SIGKILL);
    do {
      done = ::waitpid(child_, &status, 0);
    } while (done < 0 && errno == EINTR);
  }
  child_ = -1;
}

#endif

}  // namespace dressup::platform::sdl

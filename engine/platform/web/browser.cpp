/*
 * Joins the game to the page by calls in both directions: the imported dressup_ functions go out
 * to JavaScript, and the EMSCRIPTEN_KEEPALIVE ones are called by the page. The page's calls carry
 * no context, so runInPage() and keepStateForDiscardedPage() park their callbacks in
 * function-local statics, where the exported functions find them. Since runInPage() does not
 * return, the state callbacks have to be registered before it or from within a step. The remaining
 * functions check or convert values on their way across.
 */
#include "engine/platform/web/browser.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// browser_library.js
extern "C" {
void dressup_save_file(const uint8_t* bytes, int size, const char* name, const char* type);
void dressup_open_in_new_tab(const char* url);
int dressup_fit_canvas(int* width, int* height);
void dressup_resume_sound_on_gesture();
void dressup_record_first_frame();
void dressup_report_game_ended();
void dressup_run_page_loop();
void dressup_report_package_failed(const char* reason);
int dressup_package_settled();
void dressup_store_kept_state(const char* text);
int dressup_saved_state(char* into, int capacity);
void dressup_report_start_failed(const char* reason);
double dressup_device_memory_gib();
}

namespace dressup::platform::web {

namespace {

// An allow list of ASCII: slashes, backslashes, colons, control characters and the bytes of
// non-ASCII UTF-8 letters all fail it.
bool plainNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == ' ' || c == '(' || c == ')';
}

// Goes by what follows the last dot, in any case: "look.JPG" gives image/jpeg, while "look" and
// "look.png.txt" give application/octet-stream.
std::string mediaType(std::string_view name) {
  const auto dot = name.rfind('.');
  std::string extension(dot == std::string_view::npos ? "" : name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  return "application/octet-stream";
}

class ShareOrDownloadSaveDialog final : public SaveDialog {
 public:
  void open(std::vector<uint8_t> bytes, std::string defaultFileName) override {
    if (bytes.empty()) return;
    const std::string name = downloadName(defaultFileName);
    // The byte buffer and both strings live only until this call ends, so the page has to copy
    // what it needs during it.
    dressup_save_file(bytes.data(), static_cast<int>(bytes.size()), name.c_str(),
                      mediaType(name).c_str());
  }
};

struct PageLoop {
  std::function<bool()> step;
  std::function<std::optional<int>()> nextDueInMs;
  std::function<void()> onEnd;
};

// Holds empty callbacks until runInPage() fills it, and dressup_page_step() empties it again at
// the end.
PageLoop& pageLoop() {
  static PageLoop loop;
  return loop;
}

struct KeptState {
  std::function<std::string()> take;
  std::function<bool(const std::string&)> put;
};

KeptState& keptState() {
  static KeptState kept;
  return kept;
}

}  // namespace

// Called by the page's loop (browser_library.js): runs one step and returns how many milliseconds
// until the next one is due, -1 when nothing is due until input, -2 when the run is over.
extern "C" EMSCRIPTEN_KEEPALIVE int dressup_page_step() {
  PageLoop& loop = pageLoop();
  // Covers a call before the loop is set up as well as one after the run has ended; neither
  // reports the end again.
  if (!loop.step) return -2;
  if (loop.step()) {
    // Without a nextDueInMs callback the next step is due at once. An overdue time such as -2 is
    // raised to 0, as negative answers have meanings of their own for the page.
    const std::optional<int> due = loop.nextDueInMs ? loop.nextDueInMs() : std::optional<int>(0);
    return due ? std::max(0, *due) : -1;
  }
  // Dropping the callbacks frees what they captured and makes later calls answer -2.
  loop.step = nullptr;
  loop.nextDueInMs = nullptr;
  // onEnd is moved out before it runs, so it runs once, and the page hears of the end only after
  // it has returned.
  if (loop.onEnd) std::exchange(loop.onEnd, nullptr)();
  dressup_report_game_ended();
  return -2;
}

// Called by the page while it is hidden: hands it the game's state now (empty while there is none
// to keep) in Module.keptState.
extern "C" EMSCRIPTEN_KEEPALIVE void dressup_take_kept_state() {
  const KeptState& kept = keptState();
  // The string returned by take() is a temporary that lasts until the end of this statement, long
  // enough for the call but no longer.
  dressup_store_kept_state(kept.take ? kept.take().c_str() : "");
}

// Called by the page once the game has loaded, with Module.savedState set: 1 when it was put back.
extern "C" EMSCRIPTEN_KEEPALIVE int dressup_put_back_saved_state() {
  const KeptState& kept = keptState();
  // The first call asks for the size only. No state, or a second answer that differs from the
  // first, returns 0 without calling put.
  const int size = dressup_saved_state(nullptr, 0);
  if (!kept.put || size <= 0) return 0;
  std::string text(static_cast<size_t>(size), '\0');
  if (dressup_saved_state(text.data(), size) != size) return 0;
  return kept.put(text) ? 1 : 0;
}

std::string downloadName(std::string_view defaultFileName) {
  constexpr std::string_view kFallback = "picture.jpg";
  constexpr size_t kMaxLength = 200;
  if (defaultFileName.empty() || defaultFileName.size() > kMaxLength) return std::string(kFallback);
  // A name made only of allowed characters can still be "..", a hidden file, or end in a dot or
  // space, which Windows strips.
  if (defaultFileName.front() == '.' || defaultFileName.front() == ' ' ||
      defaultFileName.back() == ' ' || defaultFileName.back() == '.')
    return std::string(kFallback);
  // "my look (2).jpg" passes unchanged, while one bad character, as in "a/b.jpg", replaces the
  // whole name instead of being cut out.
  if (!std::all_of(defaultFileName.begin(), defaultFileName.end(), plainNameCharacter))
    return std::string(kFallback);
  return std::string(defaultFileName);
}

std::unique_ptr<SaveDialog> ShareOrDownloadSaveDialogs::create() {
  return std::make_unique<ShareOrDownloadSaveDialog>();
}

ProbeResult BrowserHost::openPage(std::string_view url) {
  if (url.empty()) return {ProbeResult::Outcome::Failed, "no address"};
  if (!url.starts_with("https://") && !url.starts_with("http://"))
    return {ProbeResult::Outcome::Failed, "only web addresses open"};
  dressup_open_in_new_tab(std::string(url).c_str());
  return {ProbeResult::Outcome::Opened, ""};
}

ScreenSize fitCanvasToPage(ScreenSize fallback) {
  int width = 0, height = 0;
  if (!dressup_fit_canvas(&width, &height)) return fallback;
  // Keeps both sides at 1 or more, so that a collapsed page does not ask for a window of size
  // zero.
  return {std::max(1, width), std::max(1, height)};
}

void resumeSoundOnGesture() {
  dressup_resume_sound_on_gesture();
}

void markFirstFrame() {
  dressup_record_first_frame();
}

bool packageSettled() {
  return dressup_package_settled() != 0;
}

void reportPackageFailure(const std::string& reason) {
  dressup_report_package_failed(reason.c_str());
}

std::optional<size_t> deviceMemoryBytes() {
  const double gib = dressup_device_memory_gib();
  // Written as a negation so that NaN, which fails every comparison, is turned away along with
  // zero and negative values.
  if (!(gib > 0) || gib > 1 << 20) return std::nullopt;
  return static_cast<size_t>(gib * static_cast<double>(size_t{1} << 30));
}

void reportStartFailure(const std::string& reason) {
  dressup_report_start_failed(reason.c_str());
}

void keepStateForDiscardedPage(std::function<std::string()> take,
                               std::function<bool(const std::string&)> put) {
  // Replaces both callbacks together, so a second registration drops the first pair.
  keptState() = KeptState{std::move(take), std::move(put)};
}

void runInPage(std::function<bool()> step, std::function<std::optional<int>()> nextDueInMs,
               std::function<void()> onEnd) {
  // Stored before the page loop is started, because a step that finds no callback answers that the
  // run is over.
  pageLoop() = PageLoop{std::move(step), std::move(nextDueInMs), std::move(onEnd)};
  dressup_run_page_loop();
  // The page keeps the program, and everything on the caller's stack, alive.
  emscripten_exit_with_live_runtime();
}

}  // namespace dressup::platform::web

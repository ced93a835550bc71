#pragma once

// The browser's differences from the desktop backend, which the web program builds on: the page
// runs the loop (a step when something is due, asleep otherwise), a saved file goes to the share
// sheet or is a download, the host is a browser, sound starts at the first gesture that the
// browser accepts and pauses while the page is hidden, and the canvas fills the page at the
// device's pixel density, scaled whole when the page changes size later. Everything else (drawing,
// pointer, keys, the mixer) is the desktop backend's, as SDL gives it in a browser.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/services.h"

namespace dressup::platform::web {

// The name under which a download is offered: the game's default file name when it is a plain
// file name, else a fixed one, so that nothing from outside can steer where or as what a file
// lands.
std::string downloadName(std::string_view defaultFileName);

// Saving offers the bytes under the default file name to the system's share sheet where the
// browser can share files, else downloads them; where the file goes is the browser's (its
// download folder, or its own dialog). A share that the player cancels is no error.
class ShareOrDownloadSaveDialogs final : public SaveDialogs {
 public:
  std::unique_ptr<SaveDialog> create() override;
};

class BrowserHost final : public Host {
 public:
  HostKind kind() const override { return HostKind::Browser; }
  // Web addresses open in a new tab with no access to this page; a request with no address, or
  // with any other kind of address, fails as such.
  ProbeResult openPage(std::string_view url) override;
};

// Sizes the canvas to the page and returns the page's size in CSS pixels, the window size to open.
// The canvas gets as many pixels as whole device pixels fit, and a CSS size of exactly those
// pixels, so that one canvas pixel is one device pixel. When the page changes size later, the
// canvas is scaled whole to fit it, aspect kept and centred; the game is not refitted. Where the
// page cannot be measured, `fallback`.
ScreenSize fitCanvasToPage(ScreenSize fallback);

// Browsers start sound only after a gesture, and the end of a touch counts as one, not its
// start: resumes the sound at each gesture until it plays. Also suspends the sound while the page
// is hidden, and resumes it when the page shows again.
void resumeSoundOnGesture();

// Records the time of the first frame that shows the game (for the page and its tests), once.
void markFirstFrame();

// Whether the page has put the package in place, or knows that it cannot (then there is none).
// The page wakes its loop when this changes.
bool packageSettled();

// Tells the page that the game package did not load, and why (logged on its console; the page
// shows its notice). The game itself stays as it is.
void reportPackageFailure(const std::string& reason);

// The device's memory as the browser tells it (navigator.deviceMemory, rounded and capped by the
// browser); none where it does not.
std::optional<size_t> deviceMemoryBytes();

// Tells the page that the program cannot start, and why (logged on its console; the page shows
// its notice with a retry).
void reportStartFailure(const std::string& reason);

// Browsers discard hidden pages when memory runs short and load them again when the player comes
// back. While the page is hidden it asks `take` for the game's state (empty: none to keep) and
// keeps it in the tab's session storage; when the browser reloads a page that it discarded, the
// page gives it back to `put` once, after the game has loaded (false: it did not fit).
void keepStateForDiscardedPage(std::function<std::string()> take,
                               std::function<bool(const std::string&)> put);

// Runs `step` whenever something is due, until it returns false; then `onEnd`, and tells the page
// that the game has ended. After each step `nextDueInMs` says when the next one is due (none:
// nothing until input). Input and work due at once run at the next animation frame, later work
// from a timer; with nothing due the page asks for no frames at all. Does not return to its
// caller: the page keeps the program, and everything on the caller's stack, alive.
void runInPage(std::function<bool()> step, std::function<std::optional<int>()> nextDueInMs,
               std::function<void()> onEnd);

}  // namespace dressup::platform::web

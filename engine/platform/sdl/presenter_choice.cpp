#include "engine/platform/sdl/presenter_choice.h"

#include <chrono>
#include <optional>
#include <utility>

#include "engine/platform/sdl/sdl_handles.h"
#include "engine/platform/sdl/surface_presenter.h"
#include "engine/platform/sdl/texture_presenter.h"

namespace dressup::platform::sdl {
namespace {

// How long the game waits for the child's answer before it asks here. The child usually answers
// in a fraction of a second; on a loaded machine it may take longer.
constexpr std::chrono::milliseconds kProbePatience{4000};

bool softwareGl(std::string_view name) {
  for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"})
    if (name.find(soft) != std::string_view::npos) return true;
  return false;
}

std::unique_ptr<ScreenPresenter> failed(std::string& error) {
  error = std::string("cannot draw in the game window: ") + SDL_GetError();
  return nullptr;
}

// The renderer SDL picks, asked here: of a hidden one-pixel window, since on the game window
// itself a GL renderer would remake that window for GL, which a software GL then never uses. A
// page has one canvas, so there the game window is asked, and its renderer kept in `onWindow`.
std::optional<RendererFacts> askHere(SDL_Window* window, RendererHandle& onWindow) {
#if defined(__EMSCRIPTEN__)
  onWindow.reset(SDL_CreateRenderer(window, -1, 0));
  if (!onWindow) return std::nullopt;
  return rendererFacts(onWindow.get());
#else
  WindowHandle probeWindow(SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1,
                                            1, SDL_WINDOW_HIDDEN));
  RendererHandle renderer(SDL_CreateRenderer(probeWindow ? probeWindow.get() : window, -1, 0));
  if (!renderer) return std::nullopt;
  RendererFacts facts = rendererFacts(renderer.get());
  // Made on the game window where no hidden one could be made: kept for drawing.
  if (!probeWindow) onWindow = std::move(renderer);
  return facts;
#endif
}

// The way for the window once the renderer is known. `renderer` is one already made on the
// window, or null; `where` ends the choice's line, saying where the renderer was asked.
std::unique_ptr<ScreenPresenter> openFor(SDL_Window* window, const RendererFacts& facts,
                                         RendererHandle renderer, std::string_view where,
                                         std::string& choice, std::string& error) {
  const bool software = (facts.flags & SDL_RENDERER_SOFTWARE) || softwareGl(facts.gl);
  const std::string what = facts.name + (facts.gl.empty() ? "" : " on " + facts.gl);
  if (software) {
    // The window surface is then SDL's own shared-memory image, not a texture of that renderer.
    renderer.reset();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Surface* screen = SDL_GetWindowSurface(window)) {
      const bool inPlace = drawableInPlace(screen);
      choice = std::string("display: the window surface, ") +
               (inPlace ? "drawn in place" : "copied from a frame") +
               ", damaged rectangles only (renderer " + what + " draws in software)" +
               std::string(where);
      return presenterOnPixels(windowSurfacePixels(window));
    }
    const std::string why = SDL_GetError();
    renderer.reset(SDL_CreateRenderer(window, -1, 0));
    if (!renderer) return failed(error);
    choice = "display: a streaming texture, damage uploaded (renderer " + what +
             "; no window surface: " + why + ")" + std::string(where);
    return texturePresenter(std::move(renderer));
  }
  if (!renderer) renderer.reset(SDL_CreateRenderer(window, -1, 0));
  if (!renderer) return failed(error);
  choice =
      "display: a streaming texture, damage uploaded (renderer " + what + ")" + std::string(where);
  return texturePresenter(std::move(renderer));
}

std::unique_ptr<ScreenPresenter> openAfterProbe(SDL_Window* window, RendererProbe& probe,
                                                std::string& choice, std::string& error) {
  if (const std::optional<RendererFacts> facts = probe.answer(kProbePatience)) {
    return openFor(window, *facts, nullptr, " (asked in a child process)", choice, error);
  }
  // No answer from the child (none started, or it failed): asked here, as it would be without.
  return openPresenter(window, choice, error);
}

// Draws into a frame of its own until the child has answered, then hands that frame, already
// drawn, to the way chosen, and from then on everything to it.
class ProbingPresenter final : public ScreenPresenter {
 public:
  ProbingPresenter(SDL_Window* window, RendererProbe probe,
                   std::function<void(std::string_view)> report)
      : window_(window), probe_(std::move(probe)), report_(std::move(report)) {}

  ScreenSize pixelSize() const override {
    if (chosen_) return chosen_->pixelSize();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {w, h};
  }

  Outcome update(display::Stage& stage, render::Renderer& renderer, bool draw,
                 const AdPlaceholders& ads) override {
    if (!chosen_ && !failed_ && probe_.ready()) choose(nullptr);
    if (chosen_) return chosen_->update(stage, renderer, draw, ads);
    if (failed_) return Outcome::NoFrame;
    return ScreenPresenter::update(stage, renderer, draw, ads);
  }

  bool failed() const override { return failed_; }

  void windowChanged() override {
    if (chosen_) return chosen_->windowChanged();
    ScreenPresenter::windowChanged();
  }
  void windowResized() override {
    if (chosen_) return chosen_->windowResized();
    ScreenPresenter::windowResized();
  }

 protected:
  void present(const std::vector<render::IntRect>&, bool, const AdPlaceholders& ads) override {
    choose(&ads);
  }
  bool resize(int, int) override { return true; }  // the frame is all there is

 private:
  // Waits for the child where it has not answered yet. `ads`: the frame is drawn and to be shown.
  void choose(const AdPlaceholders* ads) {
    std::string choice, error;
    chosen_ = openAfterProbe(window_, probe_, choice, error);
    std::unique_ptr<render::Image> frame = std::move(frame_);
    if (!chosen_) {
      failed_ = true;
      report_(error);
      return;
    }
    report_(choice);
    if (frame && ads) chosen_->adoptFrame(std::move(frame), *ads);
  }

  SDL_Window* window_;
  RendererProbe probe_;
  std::function<void(std::string_view)> report_;
  std::unique_ptr<ScreenPresenter> chosen_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ScreenPresenter> openPresenter(SDL_Window* window, std::string& choice,
                                               std::string& error) {
  RendererHandle onWindow;
  const std::optional<RendererFacts> facts = askHere(window, onWindow);
  if (!facts) return failed(error);
  return openFor(window, *facts, std::move(onWindow), "", choice, error);
}

std::unique_ptr<ScreenPresenter> openPresenter(SDL_Window* window, RendererProbe probe,
                                               std::function<void(std::string_view)> report,
                                               std::string& error) {
  if (!probe.pending()) {
    // Nothing to wait for: chosen now, as without a child.
    std::string choice;
    std::unique_ptr<ScreenPresenter> presenter = openPresenter(window, choice, error);
    if (presenter) report(choice);
    return presenter;
  }
  return std::make_unique<ProbingPresenter>(window, std::move(probe), std::move(report));
}

}  // namespace dressup::platform::sdl

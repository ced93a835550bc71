#include "engine/platform/sdl/input_translator.h"

#include "engine/platform/sdl/desktop.h"

namespace dressup::platform::sdl {

display::Point InputTranslator::toFrame(int x, int y) const {
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  const ScreenSize pixels = pixelSize_();
  const double sx = windowW > 0 ? static_cast<double>(pixels.width) / windowW : 1;
  const double sy = windowH > 0 ? static_cast<double>(pixels.height) / windowH : 1;
  return {x * sx, y * sy};
}

void InputTranslator::releasePointer(display::EventLoop& loop) {
  if (!pointerPressed_) return;
  pointerPressed_ = false;
  SDL_CaptureMouse(SDL_FALSE);
  loop.pointerUp(lastPointer_);
}

void InputTranslator::stopCapture() {
  SDL_CaptureMouse(SDL_FALSE);
}

InputTranslator::Outcome InputTranslator::handle(const SDL_Event& e, display::EventLoop& loop) {
  Outcome out;
  switch (e.type) {
    case SDL_QUIT:
      out.closed = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.windowResized = true;
          out.windowChanged = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          out.windowChanged = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The release may never come to a window without focus; end the press here.
          releasePointer(loop);
          break;
      }
      break;
    case SDL_MOUSEMOTION:
      // Touches arrive as mouse events too (SDL makes them from the first finger only), so
      // finger events are not read: one tap acts once.
      if (ads_.showing().interstitial) break;
      lastPointer_ = toFrame(e.motion.x, e.motion.y);
      loop.pointerMove(lastPointer_);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || pointerPressed_) break;
      if (ads_.pressed()) {
        swallowRelease_ = true;
        break;
      }
      lastPointer_ = toFrame(e.button.x, e.button.y);
      pointerPressed_ = true;
      SDL_CaptureMouse(SDL_TRUE);  // the release arrives even outside the window
      loop.pointerDown(lastPointer_);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      if (swallowRelease_) {
        swallowRelease_ = false;
        break;
      }
      lastPointer_ = toFrame(e.button.x, e.button.y);
      releasePointer(loop);
      break;
    case SDL_KEYDOWN:
      loop.keyDown(gameKeyCode(e.key.keysym.sym));
      break;
  }
  return out;
}

}  // namespace dressup::platform::sdl

// The yardstick for the desktop program's start-up and memory: SDL opens the same full-screen
// window with the same renderer and presents one cleared frame, and nothing else.
// Prints the CLOCK_MONOTONIC time of that present in ns, then stays up for `argv[1]` ms (so that
// its resident memory can be read) or until the window is closed.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  const int stayMs = argc > 1 ? std::atoi(argv[1]) : 0;
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("Dress-up", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 664,
                       SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::printf("presented %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
  std::fflush(stdout);

  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(stayMs);
  SDL_Event e;
  while (SDL_GetTicks64() < end) {
    if (SDL_WaitEventTimeout(&e, static_cast<int>(end - SDL_GetTicks64())) && e.type == SDL_QUIT) {
      break;
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

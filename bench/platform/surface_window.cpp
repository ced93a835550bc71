// The floor for the desktop program's start-up, measured from outside: SDL opens the same
// full-screen window and presents one frame through its window surface, as the game does on a
// software display, and nothing else (no GL renderer, no audio, no package). The frame is the
// colour given as R,G,B (default white), so that a watcher can tell it on the screen; then it
// stays up until the window is closed or it is stopped.

#include <SDL.h>

#include <cstdio>

int main(int argc, char** argv) {
  int r = 255, g = 255, b = 255;
  if (argc > 1 && std::sscanf(argv[1], "%d,%d,%d", &r, &g, &b) != 3) return 2;
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "surface_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("Dress-up", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 664,
                       SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "surface_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b));
  SDL_UpdateWindowSurface(window);
  SDL_Event e;
  while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
      SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

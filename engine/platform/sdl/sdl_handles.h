/*
 * Ties SDL and SDL_mixer objects to C++ lifetimes. The handles are unique_ptrs whose deleter calls
 * the matching free function, and SubsystemGuard pairs a successful SDL_InitSubSystem with one
 * SDL_QuitSubSystem. Handles should go before the guard of the subsystem they depend on.
 */
#pragma once

// Owning handles for the SDL objects the desktop backend keeps.

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>

namespace dressup::platform::sdl {

// The free function is part of the type, so a handle stores no function pointer.
template <class T, void (*Free)(T*)>
struct SdlDeleter {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter<SDL_Window, SDL_DestroyWindow>>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_Renderer, SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_Texture, SDL_DestroyTexture>>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;
using CursorHandle = std::unique_ptr<SDL_Cursor, SdlDeleter<SDL_Cursor, SDL_FreeCursor>>;
using MusicHandle = std::unique_ptr<Mix_Music, SdlDeleter<Mix_Music, Mix_FreeMusic>>;
using ChunkHandle = std::unique_ptr<Mix_Chunk, SdlDeleter<Mix_Chunk, Mix_FreeChunk>>;

// One initialised SDL subsystem, shut down again with the object.
class SubsystemGuard {
 public:
  SubsystemGuard() = default;
  // A failed start is kept as 0, so the guard tests false and reset() quits nothing.
  explicit SubsystemGuard(Uint32 flags) : flags_(SDL_InitSubSystem(flags) == 0 ? flags : 0) {}
  ~SubsystemGuard() { reset(); }
  SubsystemGuard(SubsystemGuard&& o) noexcept : flags_(o.flags_) { o.flags_ = 0; }
  SubsystemGuard& operator=(SubsystemGuard&& o) noexcept {
    if (this != &o) {
      reset();
      flags_ = o.flags_;
      // The source gives up its flags, or the subsystem would be quit twice for one start.
      o.flags_ = 0;
    }
    return *this;
  }
  explicit operator bool() const { return flags_ != 0; }
  void reset() {
    if (flags_) SDL_QuitSubSystem(flags_);
    flags_ = 0;
  }

 private:
  Uint32 flags_ = 0;
};

}  // namespace dressup::platform::sdl

#pragma once

// How the desktop program's renderer keeps its looks. A desktop game at 1080p draws about 160 MiB
// of looks across its screens; with the renderer's own 64 MiB floor the zoomed doll and the
// panels were thrown out and redrawn on every tab. The browser keeps the smaller floor.
// At 3840 x 2160 the same screens need about four times that: with four frames' worth (127 MiB)
// every tab and the result screen were painted again each time they showed, 10 to 40 ms each;
// six frames' worth (190 MiB) keeps them.

#include <cstddef>

#include "engine/render/renderer.h"

namespace dressup::app {

inline constexpr size_t kDesktopLookFloorBytes = 128u << 20;
inline constexpr double kDesktopLookFrames = 6;

// `ceilingBytes`: the share of the device's memory the platform gives the looks.
inline render::RendererOptions desktopRendererOptions(size_t ceilingBytes) {
  return {.cacheFrames = kDesktopLookFrames,
          .cacheFloorBytes = kDesktopLookFloorBytes,
          .cacheCeilingBytes = ceilingBytes};
}

}  // namespace dressup::app

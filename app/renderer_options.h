#pragma once

// How the desktop program's renderer keeps its looks. A desktop game at 1080p draws about 160 MiB
// of looks across its screens, and at 3840 x 2160 about four times that, most of it in flat
// opaque backdrops. Packed while idle (their opaque parts as runs of pixels) they take far less:
// 96 MiB keeps every tab and the result screen at 1080p. At 4K three frames' worth (95 MiB) did
// not: every tab press painted its group's items again (3 to 5 Mpx, a 13 ms frame on two CPUs);
// seven (221 MiB) keep them. Below 2560 x 1440 the floor decides. With the renderer's own 64 MiB
// floor the zoomed doll and the panels were thrown out and redrawn on every tab. The browser
// keeps that floor.

#include <cstddef>

#include "engine/render/renderer.h"

namespace dressup::app {

inline constexpr size_t kDesktopLookFloorBytes = 96u << 20;
inline constexpr double kDesktopLookFrames = 7;

// `ceilingBytes`: the share of the device's memory the platform gives the looks.
inline render::RendererOptions desktopRendererOptions(size_t ceilingBytes) {
  return {.cacheFrames = kDesktopLookFrames,
          .cacheFloorBytes = kDesktopLookFloorBytes,
          .cacheCeilingBytes = ceilingBytes};
}

}  // namespace dressup::app

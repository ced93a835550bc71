#pragma once

// How the desktop program's renderer keeps its looks. A desktop game at 1080p draws about 160 MiB
// of looks across its screens, and at 3840 x 2160 about four times that, most of it in flat
// opaque backdrops. Packed while idle (their opaque parts as runs of pixels) they take far less:
// three frames' worth at 4K (100 MiB) keeps every tab and the result screen, as 190 MiB of
// unpacked looks did, and 96 MiB does at 1080p. With the renderer's own 64 MiB floor the zoomed
// doll and the panels were thrown out and redrawn on every tab. The browser keeps that floor.

#include <cstddef>

#include "engine/render/renderer.h"

namespace dressup::app {

inline constexpr size_t kDesktopLookFloorBytes = 96u << 20;
inline constexpr double kDesktopLookFrames = 3;

// `ceilingBytes`: the share of the device's memory the platform gives the looks.
inline render::RendererOptions desktopRendererOptions(size_t ceilingBytes) {
  return {.cacheFrames = kDesktopLookFrames,
          .cacheFloorBytes = kDesktopLookFloorBytes,
          .cacheCeilingBytes = ceilingBytes};
}

}  // namespace dressup::app

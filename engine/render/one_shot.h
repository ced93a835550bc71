#pragma once

#include <cstddef>

#include "engine/display/stage.h"
#include "engine/render/frame_composer.h"
#include "engine/render/painter_pool.h"
#include "engine/render/renderer.h"

namespace dressup::render {

struct OneShotSetup {
  FrameComposer& composer;
  PainterPool& pool;
  size_t painters;
  size_t budget;  // the look cache's for this size: which looks a first frame keeps
  display::Rgba clearColor;
};

// A fresh renderer's first frame of the stage, drawn a stripe of rows at a time into `sink`, top
// to bottom, with no whole image and no cache held: each look that frame keeps is rasterised in
// the bands of rows the cache would paint it in, a band when a stripe first needs it and dropped
// once every stripe that needs it is written; the looks it draws uncached are drawn so here too.
// A band comes out the same whether painted alone or with the rest, so the pixels are the frame's.
bool drawOnce(const OneShotSetup& setup, display::Stage& stage, int width, int height,
              const RowSink& sink, int stripeRows);

}  // namespace dressup::render

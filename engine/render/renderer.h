#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "engine/platform/files/file_writer.h"
#include "engine/platform/services.h"

namespace dressup::render {

class PainterPool;

struct IntRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const IntRect&, const IntRect&) = default;
};

// An RGBA image in cairo's ARGB32 layout (premultiplied B, G, R, A bytes on little-endian).
class Image {
 public:
  Image(int width, int height);
  // An image over pixels kept elsewhere in the same layout (a window's own surface), which must
  // outlive it; empty when cairo cannot draw on them.
  static Image over(uint8_t* pixels, int width, int height, int stride);
  // Copies the pixels into memory kept elsewhere in the same layout, which must outlive the image,
  // and goes on over that memory: the same picture and, to a renderer, the same image. False with
  // nothing changed where cairo cannot draw there.
  bool moveInto(uint8_t* pixels, int stride);
  ~Image();
  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;

  int width() const;
  int height() const;
  int stride() const;
  const uint8_t* pixels() const;
  uint8_t* pixels();
  platform::ImageView view() const;
  display::Rgba pixel(int x, int y) const;  // un-premultiplied
  // Through the whole-or-nothing writer; not in the browser build.
  platform::WriteResult savePng(const std::filesystem::path& path) const;
  // Tells this image from any other, even one whose pixels took a freed one's memory.
  uint64_t serial() const;

 private:
  friend struct ImageSurface;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The look cache's budget never falls below this while it follows the screen, unless a
// platform sets a floor of its own.
inline constexpr size_t kMinCacheBytes = 64u << 20;

struct RendererOptions {
  // A fixed budget for the look cache; 0: the budget follows the target, `cacheFrames` times its
  // bytes, at least `cacheFloorBytes`, at most `cacheCeilingBytes` (the platform's share for it).
  size_t cacheBudgetBytes = 0;
  double cacheFrames = 4;
  size_t cacheFloorBytes = kMinCacheBytes;
  size_t cacheCeilingBytes = 512u << 20;
  display::Rgba clearColor{255, 255, 255, 255};  // what shows where nothing is drawn
  // Threads that paint looks and write frames, the drawing one included; 0: as many as the CPUs
  // the process may use (its affinity mask and CPU quota), at most 8. 1: all on the drawing one.
  size_t painters = 0;
  // The threads they run on, where several renderers are to share them; none: the renderer keeps
  // its own.
  std::shared_ptr<PainterPool> painterPool = nullptr;
};

// A view whose looks are wanted soon: drawn as if shown, with `matrix` as its own matrix when
// given (a zoom it will have), else its present one, and likewise `color` as its own colour
// transform (a tint it will have); hidden descendants stay out. With `state` set, drawn at that
// state (one it will show) with its children as the package places them there. A view that
// `displaces` is likely enough to push out rasters that neither the last frame nor the views
// warmed before it found; the others fill free room only.
struct WarmView {
  display::ViewRef view;
  std::optional<display::Matrix> matrix;
  std::optional<display::ColorTransform> color;
  int state = 0;
  bool displaces = false;
};

struct FrameStats {
  bool drew = false;            // false: nothing changed, nothing drawn
  std::vector<IntRect> damage;  // the regions redrawn, in target pixels
  size_t looksRasterised = 0;   // cache misses in this frame
  size_t pixelsPainted = 0;     // rasterised into the cache in this frame
  size_t pixelsComposed = 0;    // written into the target: cleared, copied or blended
  // Looks placed anew: all of them after the tree was walked, else those of the views that moved,
  // recoloured or showed another look.
  size_t looksPlaced = 0;
};

// Rows of a frame handed out as they are drawn: `rows` holds the frame's rows from `firstRow` on,
// valid during the call. False stops the drawing.
using RowSink = std::function<bool(const platform::ImageView& rows, int firstRow)>;

// Draws a display tree into an image. Each look is rasterised once per (look, device matrix
// without translation, concatenated colour transform) into a cached surface; frames composite
// those at whole-pixel offsets and redraw only what changed since the previous frame.
class Renderer {
 public:
  explicit Renderer(RendererOptions options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the stage's root into `target`: the whole image on the first frame or after a size
  // change, else only the damaged region.
  FrameStats drawFrame(display::Stage& stage, Image& target);
  // The same into `stats`, whose memory it reuses: a steady drag frame allocates nothing.
  void drawFrame(display::Stage& stage, Image& target, FrameStats& stats);
  // The stage drawn once at width x height, as a fresh renderer's first frame would draw it, pixel
  // for pixel, into `sink` a stripe of rows at a time, top to bottom: for a large screen written
  // out once (a PNG), which then needs neither a whole image nor a cache of looks. A look's
  // raster is held only while stripes still need its rows; the cache and the frames drawn before
  // are left as they were. `stripeRows` 0: a default. False when the size is empty, memory runs
  // out or the sink stops.
  bool drawInStripes(display::Stage& stage, int width, int height, const RowSink& sink,
                     int stripeRows = 0);
  // Rasterises ahead of time, into the cache, the looks the views will draw once shown, in the
  // order given, for about `sliceMs`; true while some are left. It only fills the cache's free
  // room: nothing is dropped for a look that may never show. Before that it packs the rasters
  // frames have painted since, which makes them take less of the cache.
  bool warm(const std::vector<WarmView>& views, double sliceMs);
  // True when the last warming finished and nothing since changed what it placed: the stage only
  // moved, recoloured or showed other looks of views that are neither warmed nor inside or above
  // a warmed one (an item being dragged), and the cache pushed nothing out. Warming the same list
  // again would then find everything in place; a caller can skip working the list out.
  bool warmingHolds(display::Stage& stage);

  // The next frame redraws everything. Needed only when the target's pixels were changed by
  // someone else; a different target image, stage or size is noticed without it.
  void invalidateAll();

  size_t cacheBytes() const;
  size_t cacheBudget() const;  // in force since the last frame
  const RendererOptions& options() const;

  // One view's subtree in its own coordinates (its own matrix and colour transform not applied)
  // into a width x height image over `background`, cut at the image's edges. The view's own
  // visibility is not applied either; hidden descendants stay out.
  Image snapshot(display::ViewRef view, int width, int height, display::Rgba background);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The views that the stage holds hidden under shown parents (what a press may show next),
// nearest the root first: what to warm when nothing else is known.
std::vector<WarmView> hiddenViews(display::Stage& stage);

// The screen as a flat SVG: every visible look with its final matrix and colours.
std::string exportSvg(display::Stage& stage, int width, int height);

}  // namespace dressup::render

#pragma once

#include <cstddef>
#include <vector>

#include "engine/render/damage.h"
#include "engine/render/look_cache.h"
#include "engine/render/painter_pool.h"

namespace dressup::render {

// Rasterises into the cache what looks need for a region and is not cached yet, several at once:
// a cold frame costs what its largest look costs, not the sum. A large look is painted in bands
// of rows, each its own task, so that it does not hold up the rest; only the bands the region
// shows are painted, the others when a later frame shows them.
class MissingLooks {
 public:
  MissingLooks(LookCache& cache, PainterPool& pool, size_t painters)
      : cache_(cache), pool_(pool), painters_(painters) {}

  // For the looks from `first` on.
  void paint(const std::vector<DrawnLook>& looks, size_t first, const std::vector<IntRect>& region);

 private:
  struct Job {
    const LookKey* key;
    CachedLook* entry;
    uint32_t bands;  // to paint; all of them for a look painted whole
    bool kept;       // into the kept raster of an entry
    LookCache::Raster raster;
    LookCache::RowRuns runs{};  // of a new banded raster, band by band as painted
  };
  struct Task {
    size_t job;
    int band;  // -1: the whole look
  };

  void collect(const std::vector<DrawnLook>& looks, size_t first,
               const std::vector<IntRect>& region, std::vector<Job>& jobs);
  // The tasks, largest look first; returns the pixels to paint.
  long long plan(std::vector<Job>& jobs, std::vector<Task>& tasks);
  void paintTasks(std::vector<Job>& jobs, const std::vector<Task>& tasks, long long area);
  // The cores of the banded looks, which need their painted rows.
  void findCores(std::vector<Job>& jobs);
  void store(std::vector<Job>& jobs);

  static cairo_surface_t* rasterOf(const Job& job) {
    return job.kept ? job.entry->surface.get() : job.raster.surface.get();
  }

  LookCache& cache_;
  PainterPool& pool_;
  size_t painters_;
};

}  // namespace dressup::render

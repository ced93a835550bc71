/*
 * Finds the rows of looks that a region shows and the cache lacks, paints them on a pool of
 * painters and hands the results to the cache. Jobs, one per look, are split into tasks, one per
 * band or whole look. Room is claimed and results are stored outside the pool's work; only
 * painting and the search for cores run inside it.
 */
#include "engine/render/missing_looks.h"

#include <algorithm>
#include <atomic>

namespace dressup::render {
namespace {

long long area(const IntRect& r) {
  // Widened before multiplying, so that the product is not computed in int.
  return static_cast<long long>(r.width) * r.height;
}

}  // namespace

void MissingLooks::paint(const std::vector<DrawnLook>& looks, size_t first,
                         const std::vector<IntRect>& region) {
  std::vector<Job> jobs;
  collect(looks, first, region, jobs);
  if (jobs.empty()) return;
  std::vector<Task> tasks;
  const long long total = plan(jobs, tasks);
  paintTasks(jobs, tasks, total);
  findCores(jobs);
  store(jobs);
}

void MissingLooks::collect(const std::vector<DrawnLook>& looks, size_t first,
                           const std::vector<IntRect>& region, std::vector<Job>& jobs) {
  for (size_t i = first; i < looks.size(); ++i) {
    const IntRect& box = looks[i].box;
    uint32_t needed = 0;
    for (const IntRect& r : region) {
      const IntRect seen = intersect(r, box);
      // From device rows to the raster's own: a box at y 100 seen from y 150 needs the bands from
      // row 50 on.
      if (!isEmpty(seen)) needed |= LookCache::bandsOfRows(box, seen.y - box.y, seen.height);
    }
    if (!needed) continue;
    CachedLook& entry = *looks[i].entry;
    if (entry.kept()) {
      if (const uint32_t missing = needed & ~entry.bandsPainted)
        jobs.push_back({&looks[i].placement.key, &entry, missing, true, {}});
    } else if (cache_.admit(entry, true)) {
      // The room admitted here is settled in store(), so an admitted job has to reach it even when
      // its raster could not be made.
      jobs.push_back({&looks[i].placement.key, &entry, needed, false, {}});
    }
  }
}

long long MissingLooks::plan(std::vector<Job>& jobs, std::vector<Task>& tasks) {
  // The largest first, so that no painter is left with a big one at the end.
  std::sort(jobs.begin(), jobs.end(),
            [&](const Job& a, const Job& b) { return area(a.entry->box) > area(b.entry->box); });
  long long total = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    Job& job = jobs[i];
    const IntRect& box = job.entry->box;
    // The whole box counts even when only some of its bands are missing.
    total += area(box);
    if (LookCache::bandCount(box) == 1) {
      tasks.push_back({i, -1});
      continue;
    }
    if (!job.kept) {
      job.raster.surface = cache_.blankRaster(box);
      // Without tasks the job keeps a null raster; findCores() skips it and the cache's store()
      // gives its room back.
      if (!job.raster.surface) continue;
      job.runs = LookCache::RowRuns(box.height);
    }
    // One task per set bit: bands 0b101 give tasks for bands 0 and 2.
    for (int b = 0; b < LookCache::bandCount(box); ++b)
      if (job.bands & (1u << b)) tasks.push_back({i, b});
  }
  return total;
}

void MissingLooks::paintTasks(std::vector<Job>& jobs, const std::vector<Task>& tasks,
                              long long total) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The shared counter gives each index to one worker, and a worker stops once its index is past
    // the end.
    for (size_t t; (t = next.fetch_add(1)) < tasks.size();) {
      Job& job = jobs[tasks[t].job];
      if (tasks[t].band < 0) {
        job.raster = cache_.paint(*job.key, job.entry->box);
      } else {
        LookCache::paintBand(rasterOf(job), *job.key, job.entry->box, tasks[t].band);
        if (!job.kept)
          LookCache::measureBand(rasterOf(job), job.entry->box, tasks[t].band, job.runs);
      }
    }
  };
  // Helpers cost tens of microseconds to start: worth it only for much to paint.
  constexpr long long kAreaForHelpers = 256 * 256;
  // A total of 300 x 200 = 60000 pixels stays below 65536 and asks for one painter; 256 x 256 may
  // use them all.
  const size_t jobsToShare = total >= kAreaForHelpers ? tasks.size() : 1;
  pool_.run(std::min(painters_, jobsToShare), work);
}

void MissingLooks::findCores(std::vector<Job>& jobs) {
  std::vector<size_t> banded;
  for (size_t i = 0; i < jobs.size(); ++i) {
    Job& job = jobs[i];
    if (LookCache::bandCount(job.entry->box) == 1) continue;
    cairo_surface_t* raster = rasterOf(job);
    if (!raster) continue;
    // Painted through other surfaces: cairo must forget what it knew of its pixels.
    cairo_surface_mark_dirty(raster);
    // A kept raster's earlier bands count too, as its core may span old and new rows.
    job.raster.bands = job.bands | (job.kept ? job.entry->bandsPainted : 0);
    banded.push_back(i);
  }
  std::atomic<size_t> next{0};
  pool_.run(std::min(painters_, banded.size()), [&] {
    for (size_t b; (b = next.fetch_add(1)) < banded.size();) {
      Job& job = jobs[banded[b]];
      // Row runs are measured only for new rasters, so a kept one has its core read from its
      // pixels.
      job.raster.core = job.kept
                            ? LookCache::coreOf(rasterOf(job), job.entry->box, job.raster.bands)
                            : LookCache::coreOf(job.runs, job.entry->box, job.raster.bands);
    }
  });
}

void MissingLooks::store(std::vector<Job>& jobs) {
  for (Job& job : jobs) {
    if (job.kept) {
      cache_.addBands(*job.key, *job.entry, job.raster.bands, job.raster.core);
    } else {
      cache_.store(*job.key, *job.entry, std::move(job.raster));
    }
  }
}

}  // namespace dressup::render
